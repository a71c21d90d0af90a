// Plot (see Plot.h): SVG elements as text.
#include "Plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Result.h"

namespace smc::plot {

// Builds SVG pictures by appending text to one string held in Document. Page positions go through
// coord, and text content and titles through escapeXml, before they are joined into elements.
// Frame turns data values into page positions; axes, reference, series and band use it and then
// call Document's element methods, while legend takes page positions directly. Order matters:
// later elements paint over earlier ones, begin and end must pair up, and finish supplies the
// closing tag that the constructor left open.
std::string escapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so the ampersands of inserted entities are not escaped again; text
  // that already holds an entity is, "&lt;" becoming "&amp;lt;". Bytes of multi-byte UTF-8
  // characters match no case and are copied unchanged.
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&apos;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

std::string coord(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  // The two fixed decimals guarantee a point that stops this loop: "100.00" shrinks to "100." and
  // then "100", "12.50" to "12.5".
  while (!s.empty() && s.back() == '0')
    s.pop_back();
  if (!s.empty() && s.back() == '.')
    s.pop_back();
  // Small negatives such as -0.001 print as "-0.00" and are stripped to "-0".
  return s == "-0" ? "0" : s;
}

const char *color(std::size_t i) {
  // Tableau 10, a palette whose colours stay apart on screen and in print.
  static const char *const palette[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                        "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
  return palette[i % (sizeof palette / sizeof palette[0])];
}

std::vector<double> ticks(double lo, double hi, int target) {
  std::vector<double> out;
  // Written as a negation so that a NaN bound also ends here. An empty range gives the single tick
  // lo, and the logarithm below never sees zero or a negative.
  if (!(hi > lo) || target < 1) {
    out.push_back(lo);
    return out;
  }
  const double raw = (hi - lo) / target;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / mag;
  // f is the raw step scaled to about 1 to 10, then rounded to 1, 2, 5 or 10. For 3 to 47 with
  // target 5, raw is 8.8, the step 10 and the ticks 10, 20, 30, 40: the target is approximate.
  const double step = (f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10) * mag;
  // The small tolerance keeps a tick at lo when the division lands just above a whole number.
  const double first = std::ceil(lo / step - 1e-9) * step;
  // Repeated addition drifts, so the bound is widened by a sliver of a step to keep a tick at hi,
  // and a near-zero sum is stored as exactly 0 so that its label is not a tiny remainder.
  for (double v = first; v <= hi + step * 1e-9; v += step)
    out.push_back(std::abs(v) < step * 1e-9 ? 0 : v);
  return out;
}

Document::Document(double width, double height, const char *font) {
  out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         coord(width) + "\" height=\"" + coord(height) + "\" viewBox=\"0 0 " + coord(width) + " " +
         coord(height) + "\" font-family=\"" + font +
         "\">\n"
         "<rect x=\"0\" y=\"0\" width=\"" +
         coord(width) + "\" height=\"" + coord(height) + "\" fill=\"white\"/>\n";
}

void Document::text(double x, double y, std::string_view content, const char *anchor, double size,
                    const std::string &extra) {
  // Only content is escaped; anchor and extra go in as they are, so extra must already be
  // well-formed attributes.
  out_ += "<text x=\"" + coord(x) + "\" y=\"" + coord(y) + "\" font-size=\"" + coord(size) +
          "\" text-anchor=\"" + anchor + "\"" + (extra.empty() ? "" : " " + extra) + ">" +
          escapeXml(content) + "</text>\n";
}

void Document::line(double x1, double y1, double x2, double y2, const char *stroke, double width) {
  out_ += "<line x1=\"" + coord(x1) + "\" y1=\"" + coord(y1) + "\" x2=\"" + coord(x2) + "\" y2=\"" +
          coord(y2) + "\" stroke=\"" + stroke + "\" stroke-width=\"" + coord(width) + "\"/>\n";
}

void Document::rect(double x, double y, double w, double h, const char *fill, const char *stroke,
                    double opacity, const std::string &title) {
  // A title turns the self-closing element into one with a title child. fill-opacity is written
  // only below 1, the SVG default being opaque.
  out_ += "<rect x=\"" + coord(x) + "\" y=\"" + coord(y) + "\" width=\"" + coord(w) +
          "\" height=\"" + coord(h) + "\" fill=\"" + fill + "\" stroke=\"" + stroke + "\"" +
          (opacity < 1 ? " fill-opacity=\"" + coord(opacity) + "\"" : "") +
          (title.empty() ? "/>\n" : "><title>" + escapeXml(title) + "</title></rect>\n");
}

namespace {
std::string pointList(const std::vector<std::pair<double, double>> &points) {
  std::string s;
  for (const auto &[x, y] : points) {
    if (!s.empty())
      s += ' ';
    s += coord(x) + "," + coord(y);
  }
  return s;
}
} // namespace

void Document::polyline(const std::vector<std::pair<double, double>> &points, const char *stroke,
                        double width, const std::string &dash) {
  out_ += "<polyline points=\"" + pointList(points) + "\" fill=\"none\" stroke=\"" + stroke +
          "\" stroke-width=\"" + coord(width) + "\" stroke-linejoin=\"round\"" +
          (dash.empty() ? "" : " stroke-dasharray=\"" + dash + "\"") + "/>\n";
}

void Document::polygon(const std::vector<std::pair<double, double>> &points, const char *fill,
                       double opacity) {
  out_ += "<polygon points=\"" + pointList(points) + "\" fill=\"" + fill + "\" fill-opacity=\"" +
          coord(opacity) + "\" stroke=\"none\"/>\n";
}

void Document::circle(double x, double y, double r, const char *fill) {
  out_ += "<circle cx=\"" + coord(x) + "\" cy=\"" + coord(y) + "\" r=\"" + coord(r) + "\" fill=\"" +
          fill + "\"/>\n";
}

void Document::begin(const std::string &cls, const std::string &title) {
  out_ += "<g class=\"" + escapeXml(cls) + "\">";
  if (!title.empty())
    out_ += "<title>" + escapeXml(title) + "</title>";
  out_ += "\n";
}

void Document::end() { out_ += "</g>\n"; }

// Appends to sink without replacing what it holds. Open groups stay open across a drain, so the
// drained pieces and the result of finish must be joined in order.
void Document::drain(std::string &sink) {
  sink += out_;
  out_.clear();
}

std::string Document::finish() { return out_ + "</svg>\n"; }

// An empty range maps to the left edge instead of dividing by zero. Values outside the range are
// not clamped and land outside the frame.
double Frame::px(double v) const { return xhi > xlo ? x + (v - xlo) / (xhi - xlo) * width : x; }

// Page y grows downwards, so ylo maps to the bottom edge and yhi to the top.
double Frame::py(double v) const {
  return yhi > ylo ? y + height - (v - ylo) / (yhi - ylo) * height : y + height;
}

namespace {
// Tick numbers are 10 px text: their baseline 15 px below the frame, their
// descent about 3 px under it; a title is 11 px text (ascent about 9 px).
constexpr double tickSize = 10, titleSize = 11, tickBaseline = 15, gap = 4;
constexpr double ascent = 0.8, descent = 0.25; // of the font size

std::vector<double> decades(double lo, double hi) {
  std::vector<double> out;
  // lo and hi are exponents: -2.3 to 0.5 gives -2, -1, 0. Incrementing minus infinity would never
  // advance, hence the finiteness test.
  for (double d = std::ceil(lo - 1e-9); std::isfinite(d) && d <= std::floor(hi + 1e-9); ++d)
    out.push_back(d);
  return out;
}
} // namespace

// Must mirror the vertical layout in axes, so change both together. With numbers and a title it is
// 15 + 2.5 + 4 + 11.55 = 33.05 px; with neither, the 4 px of the tick marks.
double axesBelow(const AxisLabels &labels) {
  const bool numbers = labels.xNumbers || labels.xLog;
  double below = numbers ? tickBaseline + descent * tickSize : 4;
  if (!labels.x.empty())
    below += gap + (ascent + descent) * titleSize;
  return below;
}

void axes(Document &doc, const Frame &f, const AxisLabels &labels) {
  doc.begin("axes");
  doc.rect(f.x, f.y, f.width, f.height, "none", "#444444");
  const double bottom = f.y + f.height;
  if (labels.xLog) {
    const std::vector<double> ds = decades(f.xlo, f.xhi);
    for (double d : ds)
      doc.line(f.px(d), bottom, f.px(d), bottom + 4, "#444444");
    // Nested inside the "axes" group, so it needs its own end before the y axis is drawn.
    doc.begin("log-ticks");
    for (double d : ds)
      doc.text(f.px(d), bottom + tickBaseline, formatNumber(std::pow(10.0, d)), "middle", tickSize);
    doc.end();
  } else {
    for (double v : ticks(f.xlo, f.xhi, labels.xTicks)) {
      const double x = f.px(v);
      doc.line(x, bottom, x, bottom + 4, "#444444");
      if (labels.xNumbers)
        doc.text(x, bottom + tickBaseline, formatNumber(v), "middle", tickSize);
    }
  }
  // Collected while the y numbers are drawn, because the y title's position depends on it; the
  // title therefore has to come after this loop.
  double widest = 0;
  for (double v : ticks(f.ylo, f.yhi, labels.yTicks)) {
    const double y = f.py(v);
    doc.line(f.x - 4, y, f.x, y, "#444444");
    doc.line(f.x, y, f.x + f.width, y, "#e4e4e4", 0.5);
    if (labels.yNumbers) {
      const std::string number = formatNumber(v);
      widest = std::max(widest, textWidth(number, tickSize));
      // The baseline sits 3.5 px below the tick so that the digits look centred on it.
      doc.text(f.x - 6, y + 3.5, number, "end", tickSize);
    }
  }
  if (!labels.x.empty()) {
    const double top = labels.xNumbers || labels.xLog
                           ? bottom + tickBaseline + descent * tickSize + gap
                           : bottom + gap + 4;
    doc.text(f.x + f.width / 2, top + ascent * titleSize, labels.x, "middle", titleSize,
             "class=\"axis-label\"");
  }
  if (!labels.y.empty()) {
    // Turned a quarter left, the title's glyphs stand left of its baseline
    // (their ascent) and its descent reaches right of it.
    const double right = f.x - (labels.yNumbers ? 6 + widest + gap : 10);
    const double x = right - descent * titleSize, y = f.y + f.height / 2;
    // The rotation pivots on the text's own anchor point, so the title turns in place and stays
    // centred on the frame's height.
    doc.text(x, y, labels.y, "middle", titleSize,
             "class=\"axis-label\" transform=\"rotate(-90 " + coord(x) + " " + coord(y) + ")\"");
  }
  doc.end();
}

std::string dash(std::size_t i) {
  static const char *const patterns[] = {"",    "7 3",         "2 2",  "9 3 2 3", "4 4",
                                         "1 3", "6 2 1 2 1 2", "10 4", "3 5",     "5 2 2 2"};
  // Past the last, the cycle skips the solid pattern: only curve 0 hides what lies under it.
  const std::size_t n = sizeof patterns / sizeof patterns[0];
  // With ten patterns, 10 maps to 1, 18 to 9 and 19 to 1 again.
  return patterns[i < n ? i : 1 + (i - n) % (n - 1)];
}

// A namespace-level const is private to its file by default; the extern declaration in Plot.h,
// included above, makes this one visible elsewhere.
const char *const bandShade = "#e8d9a8";

void reference(Document &doc, const Frame &f, double value, const std::string &label) {
  // NaN fails both range comparisons, so isfinite is what catches it. Nothing is drawn then, not
  // even an empty group.
  if (!std::isfinite(value) || value < f.ylo || value > f.yhi)
    return;
  doc.begin("reference", label);
  const double y = f.py(value);
  doc.polyline({{f.x, y}, {f.x + f.width, y}}, "#333333", 1, "5 3");
  doc.text(f.x + f.width - 4, y - 4, label, "end", 10, "fill=\"#333333\"");
  doc.end();
}

void series(Document &doc, const Frame &f, const std::vector<double> &xs,
            const std::vector<double> &ys, const char *stroke, double width,
            const std::string &dash) {
  std::vector<std::pair<double, double>> points;
  // Surplus values in the longer vector are ignored.
  const std::size_t n = std::min(xs.size(), ys.size());
  points.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    points.emplace_back(f.px(xs[i]), f.py(ys[i]));
  doc.polyline(points, stroke, width, dash);
}

void band(Document &doc, const Frame &f, const std::vector<double> &xs,
          const std::vector<double> &lower, const std::vector<double> &upper, const char *fill,
          double opacity) {
  const std::size_t n = std::min({xs.size(), lower.size(), upper.size()});
  std::vector<std::pair<double, double>> points;
  points.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i)
    points.emplace_back(f.px(xs[i]), f.py(upper[i]));
  // Goes back along the lower curve from right to left, so that the outline does not cross itself
  // between the curves; two points give upper 0, upper 1, lower 1, lower 0. The test decrements
  // afterwards because i is unsigned.
  for (std::size_t i = n; i-- > 0;)
    points.emplace_back(f.px(xs[i]), f.py(lower[i]));
  doc.polygon(points, fill, opacity);
}

void legend(Document &doc, double x, double y, const std::vector<LegendEntry> &entries,
            double rowHeight) {
  doc.begin("legend");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // y is the middle of the first row, not its top.
    const double cy = y + static_cast<double>(i) * rowHeight;
    // cell wins if swatch is set too. Its 10 px square is centred in the 18 px that a swatch or
    // line takes, so labels start in the same column.
    if (entries[i].cell)
      doc.rect(x + 4, cy - 5, 10, 10, entries[i].color, "#888888");
    else if (entries[i].swatch)
      doc.rect(x, cy - 5, 18, 10, entries[i].color, "#888888");
    else
      doc.polyline({{x, cy}, {x + 18, cy}}, entries[i].color, 2, entries[i].dash);
    doc.text(x + 24, cy + 4, entries[i].label, "start", 11);
  }
  doc.end();
}

double textWidth(std::string_view text, double size) {
  // Assumes an average glyph 0.55 of the font size wide: four characters at size 10 give 22 px. It
  // counts bytes, so non-ASCII UTF-8 text is counted wider.
  return static_cast<double>(text.size()) * size * 0.55;
}

} // namespace smc::plot
