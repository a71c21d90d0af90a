// The axes of the drawing module (Plot) read back from the SVG they write:
// on every axis kind (linear, log, without numbers) and range, the x title
// lies below every x tick number, the y title left of every y tick number,
// inside the room axesBelow() reserves; the log axis numbers its decades.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plot.h"

namespace {

namespace plot = smc::plot;

// A <text> element as drawn: position, size, anchor, whether it is an axis
// title and whether it is turned, and its content.
struct Text {
  double x, y, size;
  std::string anchor, content;
  bool title, turned;
};

std::vector<Text> texts(const std::string &svg) {
  static const std::regex element("<text x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" font-size=\"([0-9.]+)\" "
                                  "text-anchor=\"(start|middle|end)\"([^>]*)>([^<]*)</text>");
  std::vector<Text> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
       it != std::sregex_iterator(); ++it) {
    const std::smatch &m = *it;
    const std::string extra = m[5];
    out.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), m[4], m[6],
                   extra.find("axis-label") != std::string::npos,
                   extra.find("rotate(-90") != std::string::npos});
  }
  return out;
}

// Glyph extents, a little wider than the module's own layout estimate, so
// that a layout that only just fits by its own estimate still passes and one
// that overlaps does not: ascent 0.8, descent 0.25 and 0.6 per character of
// the font size.
constexpr double ascent = 0.8, descent = 0.25, perChar = 0.6;

double width(const Text &t) { return perChar * t.size * static_cast<double>(t.content.size()); }

TEST(PlotAxes, TitlesClearTheTickNumbersOnEveryAxisKind) {
  const struct {
    const char *name;
    double xlo, xhi, ylo, yhi;
    bool xNumbers, yNumbers, xLog;
    std::vector<std::string> logTicks; // for a log axis
  } cases[] = {
      {"probability over steps", 0, 40, 0, 1, true, true, false, {}},
      {"noise rates", 0, 0.05, 0, 1, true, true, false, {}},
      {"wide numbers on both axes", 0, 100000, 0, 100000, true, true, false, {}},
      {"small numbers", 0, 0.0004, 0, 0.0004, true, true, false, {}},
      // A log range as the sweep draws it: no linear numbers, decades.
      {"log 0.01 to 1", -2, 0, 0, 1, false, true, true, {"0.01", "0.1", "1"}},
      {"log 0.0001 to 100",
       -4,
       2,
       0,
       1,
       false,
       true,
       true,
       {"0.0001", "0.001", "0.01", "0.1", "1", "10", "100"}},
      {"log within one decade", -1.5, -1.2, 0, 1, false, true, true, {}},
      {"no numbers (a small multiple)", 0, 20, 0, 1, false, false, false, {}},
  };
  for (const auto &c : cases) {
    plot::Frame f;
    f.x = 200;
    f.y = 50;
    f.width = 400;
    f.height = 200;
    f.xlo = c.xlo;
    f.xhi = c.xhi;
    f.ylo = c.ylo;
    f.yhi = c.yhi;
    plot::AxisLabels labels{"noise", "P(F<=10 A)", c.xNumbers, c.yNumbers, 6, 5};
    labels.xLog = c.xLog;
    plot::Document doc(900, 500);
    plot::axes(doc, f, labels);
    const std::vector<Text> all = texts(doc.finish());
    const Text *xTitle = nullptr, *yTitle = nullptr;
    std::vector<Text> xNumbers, yNumbers;
    for (const Text &t : all) {
      if (t.title)
        (t.turned ? yTitle : xTitle) = &t;
      else
        (t.anchor == "middle" ? xNumbers : yNumbers).push_back(t);
    }
    ASSERT_NE(xTitle, nullptr) << c.name;
    ASSERT_NE(yTitle, nullptr) << c.name;
    EXPECT_EQ(xTitle->content, "noise") << c.name;
    EXPECT_EQ(yTitle->content, "P(F&lt;=10 A)") << c.name; // as escaped
    const double bottom = f.y + f.height;
    EXPECT_EQ(!xNumbers.empty(), c.xNumbers || !c.logTicks.empty()) << c.name;
    EXPECT_EQ(!yNumbers.empty(), c.yNumbers) << c.name;

    // The x title's top below every x number's bottom and below the frame,
    // its bottom inside the room reserved under the frame.
    const double titleTop = xTitle->y - ascent * xTitle->size;
    EXPECT_GT(titleTop, bottom) << c.name;
    for (const Text &n : xNumbers) {
      EXPECT_GT(n.y - ascent * n.size, bottom) << c.name << ": " << n.content;
      EXPECT_GE(titleTop, n.y + descent * n.size + 1) << c.name << ": " << n.content;
    }
    EXPECT_LE(xTitle->y + descent * xTitle->size, bottom + plot::axesBelow(labels) + 0.5) << c.name;

    // Turned a quarter left, the y title spans [x - ascent, x + descent]
    // across the page: right of it come every y number and the frame.
    const double titleRight = yTitle->x + descent * yTitle->size;
    EXPECT_LT(titleRight, f.x) << c.name;
    for (const Text &n : yNumbers)
      EXPECT_LE(titleRight + 0.5, n.x - width(n)) << c.name << ": " << n.content;

    if (c.xLog) {
      std::vector<std::string> got;
      for (const Text &n : xNumbers)
        got.push_back(n.content);
      EXPECT_EQ(got, c.logTicks) << c.name;
    }
  }
}

TEST(PlotAxes, DashesAndBandShadeKeepCurvesApart) {
  // The first ten curves that share a plot: no two with the same colour and
  // dash pattern, a curve drawn over another leaves gaps (dashed), and the
  // bands' legend shade is none of the curves' colours.
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < 10; ++i) {
    const std::string key = std::string(plot::color(i)) + "/" + plot::dash(i);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), key), 0) << key;
    seen.push_back(key);
    if (i > 0) {
      EXPECT_FALSE(plot::dash(i).empty()) << i;
    }
    EXPECT_NE(std::string(plot::bandShade), plot::color(i)) << i;
  }
}

TEST(PlotAxes, ReferenceLineOnlyInsideTheRange) {
  const struct {
    double value;
    bool drawn;
  } cases[] = {{0.5, true}, {0, true}, {1, true}, {1.2, false}, {-0.1, false}};
  for (const auto &c : cases) {
    plot::Frame f;
    f.x = 10;
    f.y = 10;
    f.width = 100;
    f.height = 100;
    plot::Document doc(200, 200);
    plot::reference(doc, f, c.value, "unmodified model");
    const std::string svg = doc.finish();
    const std::smatch m = [&] {
      std::smatch out;
      std::regex_search(svg, out, std::regex("points=\"10,([0-9.]+) 110,([0-9.]+)\""));
      return out;
    }();
    EXPECT_EQ(!m.empty(), c.drawn) << c.value;
    if (c.drawn) {
      EXPECT_DOUBLE_EQ(std::stod(m[1]), 110 - 100 * c.value) << c.value;
      EXPECT_EQ(m[1], m[2]) << c.value;
      EXPECT_NE(svg.find(">unmodified model</text>"), std::string::npos) << c.value;
    }
  }
}

} // namespace
