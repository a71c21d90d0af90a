// The meaning of properties on small hand-written traces, and how far the
// checker reads into a trace before it knows the verdict.
#include <gtest/gtest.h>

#include <string>

#include "Run.h"

namespace {

using bltl::Outcome;
using bltltest::check;

// Each test hands a property and a trace written as CSV text to bltltest::check, which parses the
// property, feeds the trace to a Checker piece by piece until there is a verdict, and calls finish
// if the trace runs out first. The tests compare the outcome, the number of rows read, or the
// diagnostic and whether it blames the property or the trace. H and N keep the verdict column of
// the tables narrow.
constexpr Outcome H = Outcome::Holds;
constexpr Outcome N = Outcome::Fails;

TEST(Semantics, VerdictsOnSmallTraces) {
  // In this and the next three traces the time equals the row number, so positions and times
  // coincide; they differ only in where p is 1.
  const char *steps = "time,p\n0,0\n1,0\n2,0\n3,0\n4,0\n";
  const char *pAt2 = "time,p\n0,0\n1,0\n2,1\n3,0\n4,0\n";
  const char *pAt3 = "time,p\n0,0\n1,0\n2,0\n3,1\n4,0\n";
  const char *pAt4 = "time,p\n0,0\n1,0\n2,0\n3,0\n4,1\n";
  // Position 2 is at time 4 here, so a checker that mixed up positions and times would give other
  // verdicts.
  const char *uneven = "time,p\n0,0\n0.5,0\n4,1\n4.1,0\n";
  // For 'X F<=1 X F<=1 p' the path is: X to time 5, F to 5.5, X to 10, F to 10.5, where p holds.
  // The two bounds add up to only 2, so the time needed cannot be had by adding bounds; the steps
  // of X may be of any length.
  const char *jumps = "time,p\n0,0\n5,0\n5.5,0\n10,0\n10.5,1\n";
  // a breaks off at time 2, before b first holds at 3. In the next trace b already holds at 1,
  // while a is still unbroken.
  const char *ab = "time,a,b\n0,1,0\n1,1,0\n2,0,0\n3,1,1\n4,0,0\n";
  const char *abEarly = "time,a,b\n0,1,0\n1,1,1\n2,0,0\n3,1,1\n";
  struct Case {
    const char *property;
    const char *trace;
    Outcome expected;
    const char *why;
  } cases[] = {
      {"p", pAt2, N, "a Boolean variable alone, at position 0"},
      {"!p & true & !false", steps, H, "constants and negation"},
      {"p -> false", steps, H, "a false premise"},
      {"F<=10 p", steps, N, "F that needs positions past the end is false"},
      {"G<=10 !p", steps, H, "G over positions past the end holds"},
      {"F[2,3] p", pAt2, H, "the lower bound is inclusive"},
      {"F[2,3] p", pAt3, H, "the upper bound is inclusive"},
      {"F[2,3] p", pAt4, N, "just past the upper bound"},
      {"F[2.5,3] p", pAt2, N, "just before the lower bound"},
      {"G[2,3] !p", pAt4, H, "G looks only inside its window"},
      {"G[2,3] !p", pAt3, N, "a failure inside G's window"},
      {"F[0,0] p", pAt2, N, "a zero-width window is position 0 alone"},
      {"X X p", pAt2, H, "X steps one position"},
      {"X X X X p", pAt4, H, "X to the last position"},
      {"X X X X X true", pAt4, N, "X at the last position is false"},
      {"!X X X X X false", pAt4, H, "... whatever its operand"},
      {"F<=3.9 p", uneven, N, "uneven steps: time 4 is past 3.9"},
      {"F<=4 p", uneven, H, "uneven steps: time 4 is inside"},
      {"X X F<=0 p", uneven, H, "X moves by positions, not by time"},
      {"X F<=1 X F<=1 p", jumps, H, "X before a bounded operator: the state at 10.5 is needed"},
      {"F<=10 p", jumps, N, "the same trace: 10.5 is past 10"},
      {"a U<=5 b", ab, N, "a fails at 2 before b at 3"},
      {"a U<=5 b", abEarly, H, "b at 1 with a on [0,1)"},
      {"a U[2,5] b", abEarly, N, "b at 1 is too early, and a fails at 2 before b at 3"},
      {"a U[0,0] a", ab, H, "psi at position 0 itself"},
      {"b U<=5 a", ab, H, "psi true at 0 needs nothing of phi"},
      {"(a & !b) U<=3 (!a)", ab, H, "compound operands"},
      {"G<=1 a & F[3,3] b", ab, H, "& of two temporal operands"},
      {"G<=10 (a | X a | X X b)", ab, N, "X inside G at the end of the trace"},
      {"x / 0 != x / 0", "time,x\n0,0\n", H, "0/0 is NaN; NaN != NaN"},
      {"x / 0 == x / 0", "time,x\n0,0\n", N, "NaN == NaN is false"},
      {"x / 0 < 1 | x / 0 >= 1", "time,x\n0,0\n", N, "every ordering with NaN is false"},
      {"x / 0", "time,x\n0,0\n", H, "NaN as a formula is true: it is not 0"},
      {"x / 0 > 1e308", "time,x\n0,1\n", H, "1/0 is +infinity"},
      {"x", "time,x\n0,-0\n", N, "-0 is 0"},
      {"1 / x < 0", "time,x\n0,-0\n", H, "... and keeps its sign"},
      {"x * 3 - 1 == 0.5 & -x < 0", "time,x\n0,0.5\n", H, "arithmetic"},
      {"0.1 + 0.2 == 0.3", "time\n0\n", N, "IEEE double arithmetic"},
      {"time == 7", "time,x\n7,0\n", H, "time is a variable"},
      {"F[0.2,0.2] p", "time,p\n0.1,0\n0.3,1\n", N, "0.3 - 0.1 in double is below 0.2"},
      {"F<=0.2 p", "time,p\n0.1,0\n0.3,1\n", H, "... and so inside [0,0.2]"},
      {"X X p & F[0,0] X X p", "time,p\n3,0\n3,0\n3,1\n", H, "equal times"},
      {"\"F\" & !\"X\"", "time,F,X\n0,1,0\n", H, "quoted reserved names"},
  };
  for (const Case &c : cases) {
    // One byte at a time cuts inside every field, 7 bytes cuts at shifting places, and 4096 is
    // longer than any of these traces, so the whole text arrives at once. The verdict must be the
    // same for all three.
    for (size_t piece : {size_t(1), size_t(7), size_t(4096)}) {
      bltltest::Run r = check(c.property, c.trace, piece);
      EXPECT_EQ(c.expected, r.outcome)
          << c.property << " (" << c.why << "), piece " << piece << ": " << r.diag.message;
    }
  }
}

// A trace of the given length with time = row number and p = 1 only at the
// given row (none when negative).
std::string ramp(int rows, int pAt) {
  // The header line is 7 characters long with its line break; BadLineAfterTheVerdict relies on
  // that to cut it off.
  std::string t = "time,p\n";
  for (int k = 0; k < rows; ++k)
    t += std::to_string(k) + "," + (k == pAt ? "1" : "0") + "\n";
  return t;
}

TEST(Semantics, ReadsNoFurtherThanTheVerdictNeeds) {
  struct Case {
    const char *property;
    int pAt;
    Outcome expected;
    // An upper limit with some slack, not an exact count, so the checker is free to look for a
    // verdict only now and then. With p at row 20000 it may read 42000 rows, still far fewer than
    // the 200000 in the trace.
    size_t maxRows;
    const char *why;
  } cases[] = {
      {"F<=10 p", -1, N, 200, "a short horizon: stop soon after time 10"},
      {"F<=1000000 p", 20000, H, 42000, "a long horizon: stop soon after p"},
      {"p | F<=5 X X p", 2, H, 200, "a witness at position 2"},
      {"G<=1000000 !p", 30000, N, 62000, "G fails at the first p"},
      {"X F<=1 X F<=1 p", -1, N, 200, "a horizon of a few steps"},
  };
  for (const Case &c : cases) {
    std::string trace = ramp(200000, c.pAt);
    // Small pieces keep the count meaningful, since check can stop only between two calls of feed.
    // 512 bytes hold at most 128 of the shortest rows, whereas the default piece of 65536 bytes
    // could hold thousands.
    bltltest::Run r = check(c.property, trace, 512);
    EXPECT_EQ(c.expected, r.outcome) << c.property;
    EXPECT_LE(r.rowsRead, c.maxRows) << c.property << " (" << c.why << ")";
  }
  // The whole trace when the horizon covers it.
  bltltest::Run r = check("G<=1e9 !p", ramp(200000, -1), 512);
  // The last time is 199999, well inside the bound of 1e9, so the end of the trace is what settles
  // the verdict.
  EXPECT_EQ(H, r.outcome);
  EXPECT_EQ(200000u, r.rowsRead);
}

// A malformed line matters only when the verdict needs it; the outcome does
// not depend on how the trace is cut into pieces.
TEST(Semantics, BadLineAfterTheVerdict) {
  // Rows for times 0 to 49, then the malformed line, then the same rows again without their
  // header. Those last rows go back to time 0, so reading on past the bad line would meet further
  // errors.
  std::string trace = ramp(50, -1) + "50,oops\n" + ramp(50, -1).substr(7);
  // The largest piece holds the entire trace, so the bad line arrives in the same call as the rows
  // that decide the verdict and must still not matter.
  for (size_t piece : {size_t(1), size_t(64), size_t(1 << 20)}) {
    EXPECT_EQ(N, check("F<=10 p", trace, piece).outcome) << piece;
    // Row 49 is already past time 48, so the window is known to be complete before the bad line is
    // needed.
    EXPECT_EQ(H, check("G<=48 !p", trace, piece).outcome) << piece;
    // Row 49 is at time 49, and a further row at time 49 could follow.
    bltltest::Run r = check("G<=49 !p", trace, piece);
    EXPECT_EQ(Outcome::Error, r.outcome) << piece;
    EXPECT_FALSE(r.errorInProperty);
    EXPECT_EQ(52, r.diag.line);
    EXPECT_EQ(4, r.diag.col);
  }
}

TEST(Semantics, UnknownVariableIsAnErrorOfTheProperty) {
  bltltest::Run r = check("p & F<=1 q", "time,p\n0,1\n");
  EXPECT_EQ(Outcome::Error, r.outcome);
  // Tells the caller which text the line and column refer to; here column 10 is the q in the
  // property, not a place in the trace.
  EXPECT_TRUE(r.errorInProperty);
  EXPECT_EQ(10, r.diag.col);
  // Even when the verdict would not need the name.
  EXPECT_EQ(Outcome::Error, check("true | q", "time,p\n0,1\n").outcome);
}

} // namespace
