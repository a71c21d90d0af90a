// The picture of a simulated run (RunDrawing): its title, one filled cell per
// active value, the node names and the step numbers, the key (filled = on),
// written through the engine's buffered output as the run goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RunDrawing.h"

namespace {

using smc::cli::RunDrawing;
using smc::engine::Output;

std::size_t count(const std::string &text, const std::string &what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
    ++n;
  return n;
}

// The picture of a run of steps + 1 rows over the three nodes below, node
// 0 always on, node 1 every other step, node 2 every third; active counts
// the filled cells.
const std::vector<std::string> names = {"CycD", "Rb", "E2F"};
std::string draw(std::uint64_t steps, const std::string &title, std::size_t &active) {
  std::FILE *f = std::tmpfile();
  if (!f)
    return "";
  Output out(f);
  RunDrawing svg(out, names, steps, title);
  active = 0;
  for (std::uint64_t t = 0; t <= steps; ++t) {
    std::uint8_t s[3] = {1, static_cast<std::uint8_t>(t % 2),
                         static_cast<std::uint8_t>(t % 3 == 0)};
    active += s[0] + s[1] + s[2];
    svg.step(t, s);
  }
  svg.finish();
  std::string text;
  if (out.flush()) {
    std::rewind(f);
    char buf[4096];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
      text.append(buf, got);
  }
  std::fclose(f);
  return text;
}

double width(const std::string &svg) {
  const std::size_t at = svg.find("width=\"");
  return at == std::string::npos ? 0 : std::stod(svg.substr(at + 7));
}

TEST(RunDrawing, DrawsEveryActiveCellAndLabelsTheAxes) {
  const std::uint64_t steps = 30;
  std::size_t active = 0;
  const std::string text = draw(steps, "Run of cycle.bn: seed 3, sync scheme, 30 steps", active);
  ASSERT_FALSE(text.empty());
  // The XML declaration, then the document element.
  EXPECT_EQ(
      text.rfind(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"",
          0),
      0u);
  EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");
  // The cells (no outline), then the key: a filled cell "on", an empty one "off".
  EXPECT_EQ(count(text, "fill=\"#1f5fa8\" stroke=\"none\""), active);
  EXPECT_EQ(count(text, "fill=\"#1f5fa8\" stroke=\"#888888\"/>\n<text"), 1u);
  EXPECT_EQ(count(text, "fill=\"none\" stroke=\"#888888\"/>\n<text"), 1u);
  EXPECT_EQ(count(text, "text-anchor=\"start\">on</text>"), 1u);
  EXPECT_EQ(count(text, "text-anchor=\"start\">off</text>"), 1u);
  // Each filled cell names its step.
  EXPECT_EQ(count(text, "<title>step 0</title>"), 2u);
  EXPECT_EQ(count(text, "<title>step 1</title>"), 2u);
  for (const std::string &n : names)
    EXPECT_EQ(count(text, "text-anchor=\"end\">" + n + "</text>"), 1u) << n;
  // Step labels: the first and last steps among them, 0 and 30.
  EXPECT_EQ(count(text, "text-anchor=\"middle\">0</text>"), 1u);
  EXPECT_EQ(count(text, "text-anchor=\"middle\">30</text>"), 1u);
  // The title, once, above everything else.
  EXPECT_EQ(count(text, "class=\"title\">Run of cycle.bn: seed 3, sync scheme, 30 steps</text>"),
            1u);
}

// The title is text, not markup, and the picture is widened to hold a title
// longer than the grid (a short one leaves the grid's width).
TEST(RunDrawing, TitleIsEscapedAndFits) {
  struct Case {
    std::string title, shown;
    bool widens;
  };
  const Case cases[] = {
      {"a<b>&c.bn", "a&lt;b&gt;&amp;c.bn", false},
      {"Run of " + std::string(200, 'm') + ".bn: seed 1", "Run of " + std::string(200, 'm'), true},
  };
  std::size_t active = 0;
  const double grid = width(draw(2, "", active));
  ASSERT_GT(grid, 0);
  for (const Case &c : cases) {
    const std::string text = draw(2, c.title, active);
    EXPECT_EQ(count(text, "class=\"title\">" + c.shown), 1u) << c.title;
    EXPECT_EQ(count(text, "<b>"), 0u) << c.title;
    if (c.widens)
      EXPECT_GE(width(text), 8.0 * static_cast<double>(c.title.size())) << c.title;
    else
      EXPECT_EQ(width(text), grid) << c.title;
  }
}

} // namespace
