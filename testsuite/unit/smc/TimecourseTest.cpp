// The pieces of smc timecourse: a state formula's value on every state of
// three nodes equals the checker's verdict on a one-state trace; the XML
// escaping and the ticks of the drawing module; Hoeffding's sample count.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Monitor.h"
#include "Parser.h"
#include "Plot.h"
#include "StateFormula.h"
#include "Timecourse.h"

namespace {

using smc::cli::StateFormula;

const std::vector<std::string> nodes{"A", "B", "C"};

TEST(StateFormula, AgreesWithTheMonitorOnEveryState) {
  // Boolean operators, their precedence, numbers in the place of formulas,
  // arithmetic and comparisons, constants.
  const char *formulas[] = {"A & !B",         "A | B & C",  "A -> B",        "!(A -> (B | C))",
                            "A + B + C >= 2", "A + B == 1", "2 * A - B < 1", "A / 2",
                            "true & !false",  "A != C",     "-A < 0 | C",    "(A & B) | (!A & !C)"};
  for (const char *text : formulas) {
    std::string error;
    std::optional<StateFormula> f = StateFormula::parse(text, nodes, error);
    ASSERT_TRUE(f) << text << ": " << error;
    bltl::ParseResult parsed = bltl::parseProperty(text);
    bltl::MonitorBuild built = bltl::Monitor::build(parsed.formula, nodes, text);
    ASSERT_TRUE(built.monitor) << text;
    std::vector<double> scratch;
    for (unsigned s = 0; s < 8; ++s) {
      const std::uint8_t state[3] = {std::uint8_t(s & 1), std::uint8_t(s >> 1 & 1),
                                     std::uint8_t(s >> 2 & 1)};
      built.monitor->reset();
      bltl::Verdict v = built.monitor->push(state);
      if (v == bltl::Verdict::Unknown)
        v = built.monitor->finish();
      EXPECT_EQ(f->holds(0, state, scratch), v == bltl::Verdict::True) << text << " state " << s;
    }
  }
}

TEST(StateFormula, TimeIsTheStep) {
  std::string error;
  std::optional<StateFormula> f = StateFormula::parse("A & time >= 3", nodes, error);
  ASSERT_TRUE(f) << error;
  std::vector<double> scratch;
  const std::uint8_t on[3] = {1, 0, 0};
  EXPECT_FALSE(f->holds(2, on, scratch));
  EXPECT_TRUE(f->holds(3, on, scratch));
}

// SPLIT's judge reads the value of every node: a name under ! and the
// operands of a temporal operator keep their own values, numbers stay
// numbers, a temporal operator is 0 and a Boolean one over it sees 0.
TEST(StateFormula, StateValuesGiveEveryNode) {
  const char *text = "!A & (B + 2 * C > 1) | !(F<=3 (A & C)) | time / 2";
  bltl::ParseResult parsed = bltl::parseProperty(text);
  ASSERT_TRUE(parsed.diags.empty());
  ASSERT_TRUE(bltl::resolveNames(parsed.formula, smc::cli::stateColumns(nodes), text).empty());
  smc::cli::StateValues values(parsed.formula);
  const std::uint8_t state[3] = {1, 0, 1};
  const std::vector<double> &v = values.evaluate(5, state);
  std::string got;
  for (std::size_t k = 0; k < parsed.formula.nodes.size(); ++k)
    got += (k ? " " : "") + std::to_string(static_cast<int>(v[k] * 10));
  // Nodes in order: A, !A, B, 2, C, 2*C, B+2*C, >1's 1, >, &, A, C, A&C, F, !F,
  // |, time, 2, time/2, |.
  EXPECT_EQ(got, "10 0 0 20 10 20 20 10 10 0 10 10 10 0 10 10 50 20 25 10");
}

TEST(StateFormula, RefusesTemporalOperatorsAndUnknownNames) {
  const struct {
    const char *text, *error;
  } cases[] = {
      {"F[0,3] A", "col 1: 'F' is a temporal operator"},
      {"A & G<=2 B", "col 5: 'G' is a temporal operator"},
      {"X A", "col 1: 'X' is a temporal operator"},
      {"A U<=3 B", "col 3: 'U' is a temporal operator"},
      {"A & D", "col 5: unknown variable 'D'"},
      {"A &", "col 4: expected an operand"},
  };
  for (const auto &c : cases) {
    std::string error;
    EXPECT_FALSE(StateFormula::parse(c.text, nodes, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << ": " << error;
  }
}

TEST(Plot, EscapesEveryXmlSpecialCharacter) {
  EXPECT_EQ(smc::plot::escapeXml("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
}

TEST(Plot, TicksAreRoundAndCoverTheRange) {
  const struct {
    double lo, hi;
    int target;
    std::vector<double> ticks;
  } cases[] = {
      {0, 1, 5, {0, 0.2, 0.4, 0.6, 0.8, 1}},
      {0, 40, 8, {0, 5, 10, 15, 20, 25, 30, 35, 40}},
      {0, 30, 3, {0, 10, 20, 30}},
      {0, 7, 3, {0, 2, 4, 6}}, // the last tick inside the range
      {0, 1000, 4, {0, 200, 400, 600, 800, 1000}},
      {3, 3, 5, {3}}, // an empty range: one tick
  };
  for (const auto &c : cases) {
    std::vector<double> t = smc::plot::ticks(c.lo, c.hi, c.target);
    ASSERT_EQ(t.size(), c.ticks.size()) << c.lo << ".." << c.hi;
    for (std::size_t i = 0; i < t.size(); ++i)
      EXPECT_NEAR(t[i], c.ticks[i], 1e-12) << c.lo << ".." << c.hi;
  }
}

TEST(Hoeffding, SampleCountAndHalfWidth) {
  // N = ceil(ln(2K/alpha) / (2 D^2)); the half-width at N is at most D.
  EXPECT_EQ(smc::cli::hoeffdingSamples(1, 0.01, 0.05), 18445u); // one cell, ±0.01 at 95 %
  EXPECT_EQ(smc::cli::hoeffdingSamples(52, 0.05, 0.1), 1390u);
  EXPECT_EQ(smc::cli::hoeffdingSamples(1e6, 1e-10, 0.1), 0u); // beyond 64 bits
  const std::uint64_t n = smc::cli::hoeffdingSamples(410, 0.05, 0.05);
  EXPECT_LE(smc::cli::hoeffdingHalfWidth(410, n, 0.05), 0.05);
  EXPECT_GT(smc::cli::hoeffdingHalfWidth(410, n - 1, 0.05), 0.05);
}

} // namespace
