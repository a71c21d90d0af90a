// The incremental monitor: on random formulas and runs, its verdict after
// every row equals the direct three-valued evaluation of the prefix (with the
// row number as the time), its verdict at the end equals bltlcheck's
// evaluator on the whole trace, and after horizon() rows it is always
// known. Then the horizon of hand-computed cases and the errors of build().
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Checker.h"
#include "Direct.h"
#include "Evaluator.h"
#include "Monitor.h"
#include "Parser.h"

namespace {

using bltl::Monitor;
using bltl::MonitorBuild;
using bltl::Verdict;
using bltltest::Gen;
using bltltest::Trace;
using bltltest::value;

bltl::Formula parse(const std::string &text) {
  bltl::ParseResult r = bltl::parseProperty(text);
  EXPECT_TRUE(r.diags.empty()) << text;
  return r.formula;
}

// bltlcheck's verdict on the whole trace.
Verdict checkerVerdict(const bltl::Formula &resolved, const Trace &t) {
  bltl::Evaluator e(resolved);
  for (const std::vector<double> &row : t.rows)
    e.addRow(row.data());
  return static_cast<Verdict>(e.evaluate(true));
}

TEST(Monitor, AgreesWithTheDefinitionsAndWithTheChecker) {
  Gen gen(777u);
  const std::vector<std::string> columns = {"a", "b", "x"};
  int decidedEarly = 0, decidedAtEnd = 0, ranToHorizon = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string text = gen.formula(4);
    bltl::Formula f = parse(text);
    MonitorBuild built = Monitor::build(f, columns, text);
    ASSERT_TRUE(built.monitor) << text << ": " << built.error.message;
    Monitor &m = *built.monitor;
    ASSERT_TRUE(bltl::resolveNames(f, {"time", "a", "b", "x"}, text).empty());
    // Two runs on one monitor, so that reset() is exercised.
    for (int run = 0; run < 2; ++run) {
      const Trace t = gen.run(14);
      m.reset();
      std::vector<std::uint8_t> state(3);
      Verdict v = Verdict::Unknown;
      for (size_t k = 0; k < t.rows.size(); ++k) {
        for (size_t c = 0; c < 3; ++c)
          state[c] = static_cast<std::uint8_t>(t.rows[k][c + 1]);
        Verdict before = v;
        v = m.push(state.data());
        const size_t n = k + 1;
        // Once known, the verdict stays; until then it is the prefix's.
        if (before != Verdict::Unknown)
          ASSERT_EQ(before, v) << text;
        else
          ASSERT_EQ(value(f, f.root, t, n, false, 0, double(n)), static_cast<int>(v))
              << text << "\nafter " << n << " rows of " << t.rows.size() << ", round " << round;
        if (n == m.horizon()) {
          ASSERT_NE(Verdict::Unknown, v) << text << ": unknown at the horizon " << n;
          ++ranToHorizon;
        }
        if (v != Verdict::Unknown && before == Verdict::Unknown && n < t.rows.size())
          ++decidedEarly;
      }
      if (v == Verdict::Unknown)
        ++decidedAtEnd;
      Verdict end = m.finish();
      ASSERT_EQ(checkerVerdict(f, t), end) << text << "\non " << t.rows.size() << " rows";
      ASSERT_EQ(m.verdict(), end);
    }
  }
  // All three ways of ending are exercised often.
  EXPECT_GT(decidedEarly, 500);
  EXPECT_GT(decidedAtEnd, 500);
  EXPECT_GT(ranToHorizon, 500);
}

TEST(Monitor, Horizon) {
  struct Case {
    const char *property;
    size_t rows;
    const char *why;
  } cases[] = {
      {"p", 1, "a state formula: the first row"},
      {"time > 3 | p", 1, "time is the row number, known at once"},
      {"F<=40 (p & !q)", 41, "rows 0 to 40"},
      {"G<=2.5 p", 3, "a bound between rows counts whole rows"},
      {"F[0.2,0.8] p", 1, "a window that holds no row: a constant"},
      {"X X p", 3, "X steps one row"},
      {"G<=5 F[2,3] p", 9, "nested windows add up"},
      {"p U[1,4] q", 5, "q up to row 4, p up to row 3"},
      {"X p U[0,0] q", 1, "U[0,0] needs no phi"},
      {"F<=1 p & X X X q", 4, "the farthest operand"},
      {"F<=1e300 p", size_t(1) << 61 | 1, "huge bounds are capped"},
  };
  for (const Case &c : cases) {
    MonitorBuild b = Monitor::build(parse(c.property), {"p", "q"}, c.property);
    ASSERT_TRUE(b.monitor) << c.property;
    EXPECT_EQ(c.rows, b.monitor->horizon()) << c.property << ": " << c.why;
  }
}

TEST(Monitor, EarlyVerdicts) {
  // Rows of (p, q); the verdict after each push, then finish().
  struct Case {
    const char *property;
    std::vector<std::vector<std::uint8_t>> rows;
    std::string verdicts; // one per push, then the end: T, F or ?
    const char *why;
  } cases[] = {
      {"F<=3 p", {{0, 0}, {0, 0}, {1, 0}}, "??TT", "true when p appears"},
      {"F<=3 p", {{0, 0}, {0, 0}}, "??F", "F past the end is false"},
      {"F<=1 p", {{0, 0}, {0, 0}, {1, 0}}, "?FFF", "false at the last row of the window"},
      {"G<=1 p", {{1, 0}, {1, 0}}, "?TT", "true at the last row of the window"},
      {"G<=9 p", {{1, 0}}, "?T", "G over rows past the end holds"},
      {"X p", {{0, 0}}, "?F", "X at the last row is false"},
      {"p U<=5 q", {{1, 0}, {0, 0}}, "?FF", "phi fails before psi"},
      {"p U<=5 q", {{1, 0}, {0, 1}}, "?TT", "psi where phi held before"},
      {"time >= 2 -> q", {{0, 0}}, "TT", "time is 0 at the first row"},
      {"F[2,3] time == 3", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, "???TT", "time is the row number"},
  };
  for (const Case &c : cases) {
    MonitorBuild b = Monitor::build(parse(c.property), {"p", "q"}, c.property);
    ASSERT_TRUE(b.monitor) << c.property;
    std::string got;
    auto letter = [](Verdict v) { return v == Verdict::True ? 'T' : v == Verdict::False ? 'F' : '?'; };
    for (const std::vector<std::uint8_t> &row : c.rows)
      got += letter(b.monitor->push(row.data()));
    got += letter(b.monitor->finish());
    EXPECT_EQ(c.verdicts, got) << c.property << ": " << c.why;
  }
}

TEST(Monitor, BuildErrors) {
  struct Case {
    const char *property;
    std::vector<std::string> columns;
    int line, col;
    const char *message;
  } cases[] = {
      {"p &\n F<=1 qq", {"p"}, 2, 7, "unknown variable 'qq': the trace has no such column"},
      {"p & F<=2 CycB",
       {"p", "cycb"},
       1,
       10,
       "unknown variable 'CycB': the trace has no such column; did you mean 'cycb'?"},
      {"Cdh1 | F<=2 X Cdh",
       {"CycB", "Cdh1"},
       1,
       15,
       "unknown variable 'Cdh': the trace has no such column; did you mean 'Cdh1'?"},
      {"p", {"time", "p"}, 0, 0, "the column 'time' is implied: it is the row number"},
      {"p", {"p", "q", "p"}, 0, 0, "column 'p' appears twice"},
  };
  for (const Case &c : cases) {
    MonitorBuild b = Monitor::build(parse(c.property), c.columns, c.property);
    EXPECT_FALSE(b.monitor) << c.property;
    EXPECT_EQ(c.message, b.error.message) << c.property;
    EXPECT_EQ(c.line, b.error.line) << c.property;
    EXPECT_EQ(c.col, b.error.col) << c.property;
  }
}

// bltlcheck reports an unknown name through the Checker, with its message
// as it always was: the suggestion is the monitor's (smc's) alone.
TEST(Monitor, CheckerMessageHasNoSuggestion) {
  const std::string property = "p & F<=2 CycB";
  bltl::Checker checker(parse(property), property);
  const std::string trace = "time,p,cycb\n0,1,0\n";
  ASSERT_EQ(bltl::Outcome::Error, checker.feed(trace.data(), trace.size()));
  EXPECT_TRUE(checker.errorInProperty);
  EXPECT_EQ("unknown variable 'CycB': the trace has no such column", checker.diag.message);
}

} // namespace
