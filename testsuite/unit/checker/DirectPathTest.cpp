// The monitor's direct path against the general monitor: on random
// formulas of the direct forms (F, G, U over state formulas, F(p & F q),
// Boolean combinations of them) and random runs, the same verdict after
// every row and at the end, on runs longer than the windows so that the
// nested form keeps several rows open. Then which formulas take the path.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Direct.h"
#include "Monitor.h"
#include "Parser.h"

namespace {

using bltl::Monitor;
using bltl::MonitorBuild;
using bltl::Verdict;

bltl::Formula parse(const std::string &text) {
  bltl::ParseResult r = bltl::parseProperty(text);
  EXPECT_TRUE(r.diags.empty()) << text;
  return r.formula;
}

struct FormGen {
  bltltest::Gen base;
  explicit FormGen(unsigned seed) : base(seed) {}
  int pick(int n) { return base.pick(n); }

  // Windows with and without a lower bound, between steps, one step wide,
  // and now and then none ([0.5,0.5], [2.5,2.5]: a constant, which the path
  // reads as a state formula).
  std::string window() {
    static const char *values[] = {"0", "0.5", "1", "2", "2.5", "3", "5", "8"};
    int lo = pick(8), hi = pick(8);
    if (lo > hi)
      std::swap(lo, hi);
    if (pick(3) == 0)
      return std::string("<=") + values[hi];
    return std::string("[") + values[lo] + "," + values[hi] + "]";
  }

  std::string state() {
    if (pick(4) == 0)
      return "(" + base.atom() + (pick(2) ? " & " : " | ") + base.atom() + ")";
    return "(" + base.atom() + ")";
  }

  std::string part() {
    switch (pick(5)) {
    case 0:
      return "(F" + window() + " " + state() + ")";
    case 1:
      return "(G" + window() + " " + state() + ")";
    case 2:
      return "(" + state() + " U" + window() + " " + state() + ")";
    case 3:
      return "(F" + window() + " (" + state() + " & F" + window() + " " + state() + "))";
    default:
      return "(F" + window() + " (F" + window() + " " + state() + " & " + state() + "))";
    }
  }

  std::string formula(int depth) {
    if (depth == 0 || pick(3) == 0)
      return pick(6) == 0 ? state() : part();
    switch (pick(4)) {
    case 0:
      return "!" + formula(depth - 1);
    case 1:
      return "(" + formula(depth - 1) + " & " + formula(depth - 1) + ")";
    case 2:
      return "(" + formula(depth - 1) + " | " + formula(depth - 1) + ")";
    default:
      return "(" + formula(depth - 1) + " -> " + formula(depth - 1) + ")";
    }
  }

  // A run of a, b, x; a and b change now and then, so that windows open and
  // close at different rows.
  std::vector<std::vector<std::uint8_t>> run() {
    std::vector<std::vector<std::uint8_t>> rows;
    const int n = 1 + pick(24);
    std::vector<std::uint8_t> s = {std::uint8_t(pick(2)), std::uint8_t(pick(2)),
                                   std::uint8_t(pick(2))};
    for (int k = 0; k < n; ++k) {
      for (std::uint8_t &c : s)
        if (pick(3) == 0)
          c ^= 1;
      rows.push_back(s);
    }
    return rows;
  }
};

char letter(Verdict v) { return v == Verdict::True ? 'T' : v == Verdict::False ? 'F' : '?'; }

TEST(DirectPath, SameVerdictsAsTheGeneralMonitorRowByRow) {
  FormGen gen(4242u);
  const std::vector<std::string> columns = {"a", "b", "x"};
  int direct = 0, early = 0, atEnd = 0, trueEnds = 0, falseEnds = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::string text = gen.formula(2);
    const bltl::Formula f = parse(text);
    MonitorBuild fast = Monitor::build(f, columns, text);
    MonitorBuild general = Monitor::build(f, columns, text, true);
    ASSERT_TRUE(fast.monitor && general.monitor) << text;
    Monitor &m = *fast.monitor, &g = *general.monitor;
    ASSERT_FALSE(g.direct());
    direct += m.direct();
    ASSERT_EQ(g.horizon(), m.horizon()) << text;
    // Three runs on one monitor: reset() must forget the last run.
    for (int r = 0; r < 3; ++r) {
      const std::vector<std::vector<std::uint8_t>> rows = gen.run();
      m.reset();
      g.reset();
      std::string got, want;
      for (const std::vector<std::uint8_t> &row : rows) {
        if (g.verdict() != Verdict::Unknown)
          break; // a simulator stops at the verdict
        want += letter(g.push(row.data()));
        got += letter(m.push(row.data()));
        ASSERT_EQ(g.rows(), m.rows());
      }
      if (g.verdict() == Verdict::Unknown)
        ++atEnd;
      else if (got.size() < rows.size())
        ++early;
      want += letter(g.finish());
      got += letter(m.finish());
      ASSERT_EQ(want, got) << text << "\nrun " << r << " of round " << round << ", " << rows.size()
                           << " rows";
      ASSERT_EQ(g.verdict(), m.verdict());
      (want.back() == 'T' ? trueEnds : falseEnds)++;
    }
  }
  // The path is taken for most formulas, and runs end every way.
  EXPECT_GT(direct, 3000);
  EXPECT_GT(early, 1000);
  EXPECT_GT(atEnd, 1000);
  EXPECT_GT(trueEnds, 1000);
  EXPECT_GT(falseEnds, 1000);
}

TEST(DirectPath, WhichFormulasTakeIt) {
  struct Case {
    const char *property;
    bool direct;
    const char *why;
  } cases[] = {
      {"F<=3 p", true, "F over a state formula"},
      {"G[2,5] (p | !q)", true, "G with a lower bound"},
      {"p -> (!q U<=40 p)", true, "a state formula and U under a Boolean operator"},
      {"F<=9 (p & F[1,3] q)", true, "the nested form"},
      {"!F<=9 (F<=3 q & p) | G<=2 q", true, "the nested form, its & the other way round"},
      {"F<=4 (p & F[0.2,0.8] q)", true, "an inner window without a step is a constant"},
      {"p & q", false, "a state formula: decided at the first row anyway"},
      {"X p", false, "X"},
      {"G<=5 F<=2 p", false, "G over a temporal formula"},
      {"G<=5 (p & F<=2 q)", false, "G over the nested form"},
      {"F<=5 ((p & F<=2 q) & p)", false, "the nested form one level down"},
      {"F<=5 (p & G<=2 q)", false, "G inside F"},
      {"p U<=3 F<=2 q", false, "U over a temporal formula"},
  };
  for (const Case &c : cases) {
    MonitorBuild b = Monitor::build(parse(c.property), {"p", "q"}, c.property);
    ASSERT_TRUE(b.monitor) << c.property;
    EXPECT_EQ(c.direct, b.monitor->direct()) << c.property << ": " << c.why;
  }
}

} // namespace
