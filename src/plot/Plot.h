// Plot: the drawing primitives of smc's pictures (a time course, a sweep
// and the grid of a simulated run): an SVG document with text as text, a plot frame that maps data
// to the page, axes with round-numbered ticks, polylines, shaded bands between two curves, markers,
// a legend, and XML escaping. Everything is written into a string; the caller writes it to its
// file.
#ifndef SMC_PLOT_H
#define SMC_PLOT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace smc::plot {

// Text with &, <, >, " and ' replaced by their XML entities.
std::string escapeXml(std::string_view text);

// A coordinate as written in the document (at most two decimals).
std::string coord(double v);

// Colour i of a palette of distinguishable colours (cycling).
const char *color(std::size_t i);

// Round tick values covering [lo, hi]: about `target` of them, at steps of
// 1, 2 or 5 times a power of ten (the "nice numbers" of Heckbert, Graphics
// Gems, 1990), each within [lo, hi].
std::vector<double> ticks(double lo, double hi, int target);

// An SVG document of the given size in pixels, built element by element,
// its text in the given font family.
class Document {
public:
  Document(double width, double height, const char *font = "sans-serif");
  // Text at (x, y); anchor is "start", "middle" or "end".
  void text(double x, double y, std::string_view content, const char *anchor = "start",
            double size = 11, const std::string &extra = "");
  void line(double x1, double y1, double x2, double y2, const char *stroke, double width = 1);
  // A rectangle; a non-empty title is its tooltip.
  void rect(double x, double y, double w, double h, const char *fill, const char *stroke = "none",
            double opacity = 1, const std::string &title = "");
  // An open line through the points.
  // A non-empty dash is its stroke-dasharray ("6 3": 6 px drawn, 3 px gap).
  void polyline(const std::vector<std::pair<double, double>> &points, const char *stroke,
                double width = 1.5, const std::string &dash = "");
  // A closed, filled shape through the points.
  void polygon(const std::vector<std::pair<double, double>> &points, const char *fill,
               double opacity);
  void circle(double x, double y, double r, const char *fill);
  // Opens / closes a group (<g>) with a class attribute, so that a reader
  // (or a test) finds each part by its class.
  void begin(const std::string &cls, const std::string &title = "");
  void end();
  // Moves the text written so far to the end of sink, for a caller that
  // writes a long document as it grows.
  void drain(std::string &sink);
  // The whole document (after drain: the rest of it).
  std::string finish();

private:
  std::string out_;
};

// A rectangle of the page and the data range it shows.
struct Frame {
  double x = 0, y = 0, width = 0, height = 0; // page, y downwards
  double xlo = 0, xhi = 1, ylo = 0, yhi = 1;  // data
  double px(double v) const;
  double py(double v) const;
};

struct AxisLabels {
  std::string x, y;     // axis titles, empty for none
  bool xNumbers = true; // tick numbers under the x axis
  bool yNumbers = true; // tick numbers left of the y axis
  int xTicks = 5, yTicks = 5;
  // The x data are log10 of the values: ticks at the decades inside the
  // range, numbered with the values (0.01, 0.1, 1) in a "log-ticks" group.
  bool xLog = false;
};

// The frame's border, ticks with their numbers and the axis titles. The x
// title sits below the x tick numbers and the y title left of the widest y
// tick number, whatever the axis kind and range.
void axes(Document &doc, const Frame &frame, const AxisLabels &labels);

// How far below the frame's bottom edge axes() draws: the page room the x
// numbers and title take.
double axesBelow(const AxisLabels &labels);

// Dash pattern i for the curves that share a plot: solid first, then
// patterns that leave gaps through which a curve lying under it shows.
std::string dash(std::size_t i);

// A shade of its own for the legend of the bands, apart from every colour of
// the palette (the bands themselves are each drawn in their curve's colour).
extern const char *const bandShade;

// A horizontal dashed line across the frame at y = value (a reference, such
// as the unmodified model's estimate), labelled at its right end, in a
// "reference" group.
void reference(Document &doc, const Frame &frame, double value, const std::string &label);

// The curve (xs[i], ys[i]) in the frame.
void series(Document &doc, const Frame &frame, const std::vector<double> &xs,
            const std::vector<double> &ys, const char *stroke, double width = 1.5,
            const std::string &dash = "");

// The band between lower and upper over xs, shaded.
void band(Document &doc, const Frame &frame, const std::vector<double> &xs,
          const std::vector<double> &lower, const std::vector<double> &upper, const char *fill,
          double opacity = 0.2);

struct LegendEntry {
  LegendEntry(std::string label_, const char *color_, bool swatch_ = false, std::string dash_ = "",
              bool cell_ = false)
      : label(std::move(label_)), color(color_), swatch(swatch_), dash(std::move(dash_)),
        cell(cell_) {}
  std::string label;
  const char *color;
  bool swatch = false; // a shaded square (a band) instead of a line
  std::string dash;    // the line's dash pattern, empty for solid
  bool cell = false;   // a square cell filled with color ("on"), or
                       // outlined only when color is "none" ("off")
};

// A legend at (x, y), one entry per row of `rowHeight` pixels.
void legend(Document &doc, double x, double y, const std::vector<LegendEntry> &entries,
            double rowHeight = 16);

// The width in pixels that text of `size` takes, roughly (for layout).
double textWidth(std::string_view text, double size = 11);

} // namespace smc::plot

#endif
