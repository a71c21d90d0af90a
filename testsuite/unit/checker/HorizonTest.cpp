// The horizon of a formula (the last step it can look at): a table of
// formulas with the step each reaches and why, and agreement with the rows
// the monitor keeps for random formulas, which it finds on its own.
#include <gtest/gtest.h>

#include <string>

#include "Direct.h"
#include "Formula.h"
#include "Monitor.h"
#include "Parser.h"

namespace {

std::int64_t horizonOf(const std::string &text) {
  bltl::ParseResult parsed = bltl::parseProperty(text);
  EXPECT_TRUE(parsed.diags.empty()) << text;
  return bltl::horizon(parsed.formula);
}

TEST(Horizon, Table) {
  struct Case {
    const char *formula;
    std::int64_t horizon;
    const char *why;
  } cases[] = {
      {"a", 0, "a state formula looks at its own step"},
      {"x + 1 > 2 & !a", 0, "arithmetic and Boolean operators add nothing"},
      {"G<=40 !CEBPA", 40, "the upper bound"},
      {"F[10,40] a", 40, "the lower bound does not count"},
      {"F<=3 G<=5 a", 8, "nested bounds add up"},
      {"X X a", 2, "X adds one step"},
      {"X F<=2 X a", 4, "X inside and outside a window"},
      {"F<=2.9 a", 2, "a bound between steps is rounded down"},
      {"F<=1.5 F<=1.5 a", 2, "each level rounded down before they add up"},
      {"F[0.2,0.8] X X a", 0, "a window without a whole step looks at nothing"},
      {"a U<=5 b", 5, "U looks at its right operand up to the bound"},
      {"(X X X X X X a) U<=2 b", 7, "and at its left one up to a step before it"},
      {"a U[0,0] (X b)", 1, "U[0,0] never needs its left operand"},
      {"G<=3 a | F<=10 b", 10, "the furthest of two branches"},
      {"(G<=3 a) -> X (F<=1 b)", 3, "either side of an implication"},
      {"G<=1e30 G<=1e30 a", std::int64_t(1) << 61, "huge bounds are capped"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.horizon, horizonOf(c.formula)) << c.formula << ": " << c.why;
}

// The monitor decides every property within horizon() rows from an analysis
// of its own; the horizon is the last of those rows.
TEST(Horizon, AgreesWithTheMonitorsRows) {
  bltltest::Gen gen(7u);
  for (int round = 0; round < 2000; ++round) {
    std::string text = gen.formula(4);
    bltl::ParseResult parsed = bltl::parseProperty(text);
    ASSERT_TRUE(parsed.diags.empty()) << text;
    bltl::MonitorBuild built = bltl::Monitor::build(parsed.formula, {"a", "b", "x"}, text);
    ASSERT_TRUE(built.monitor.has_value()) << text << ": " << built.error.message;
    EXPECT_EQ(static_cast<std::int64_t>(built.monitor->horizon()) - 1,
              bltl::horizon(parsed.formula))
        << text;
  }
}

} // namespace
