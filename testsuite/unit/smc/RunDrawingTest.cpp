// The picture of a simulated run (RunDrawing): one filled cell per active
// value, the node names and the step numbers, the key (filled = on), written through the engine's
// buffered output as the run goes.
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

TEST(RunDrawing, DrawsEveryActiveCellAndLabelsTheAxes) {
  std::FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  Output out(f);
  const std::vector<std::string> names = {"CycD", "Rb", "E2F"};
  const std::uint64_t steps = 30;
  RunDrawing svg(out, names, steps);
  std::size_t active = 0;
  for (std::uint64_t t = 0; t <= steps; ++t) {
    std::uint8_t s[3] = {1, static_cast<std::uint8_t>(t % 2),
                         static_cast<std::uint8_t>(t % 3 == 0)};
    active += s[0] + s[1] + s[2];
    svg.step(t, s);
  }
  svg.finish();
  ASSERT_TRUE(out.flush());
  std::rewind(f);
  std::string text;
  char buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
    text.append(buf, got);
  std::fclose(f);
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
}

} // namespace
