// SPRT: decision points, strict comparisons, counts that jump and the
// order of the parameter checks.
#include <gtest/gtest.h>

#include "Support.h"

#include <cmath>
#include <utility>
#include <vector>

#include "SPRT.h"

namespace {

// The log-likelihood ratio (llr) gains ln(0.6 / 0.4) = 0.405 per success and loses as much per
// failure, because the borders 0.4 and 0.6 lie symmetrically around 0.5. Eleven net outcomes give
// 4.460, still below ln 100 = 4.605; twelve give 4.866. Fed in fives, the test sees 10 (4.05,
// undecided) and next 15, so it decides at the first count offered past the threshold, not at 12.
TEST(SPRT, DecidesAtTheWorkedSamples) {
  const DecisionRow cases[] = {
      {"SPRT 0.5 100 0.1", all, 1, smc::Verdict::Accept, 12,
       "llr 4.866 > ln 100 only at the 12th success"},
      {"SPRT 0.5 100 0.1", none, 1, smc::Verdict::Reject, 12,
       "mirror image: rejects at the 12th failure"},
      {"SPRT 0.5 100 0.1", all, 5, smc::Verdict::Accept, 15, "counts jumping by five decide at 15"},
      {"SPRT 0.5 100 0.1", none, 4, smc::Verdict::Reject, 12, "jumps of four land on 12 exactly"},
  };
  // The limit of 1000 only stops the feeding if a row fails to decide; each row here expects its
  // decision by 15 samples.
  expectDecisions<smc::SPRT>(cases, 1000);
}

TEST(SPRT, AlternatingOutcomesNeverDecide) {
  auto test = built<smc::SPRT>("SPRT 0.5 100 0.1");
  // (n + 1) / 2 yields 1, 1, 2, 2, ..., a success first and then a failure, so the llr swings
  // between 0.405 and 0 and stays far from ln 100.
  for (unsigned long n = 1; n <= 10000; ++n)
    test->update(n, (n + 1) / 2);
  EXPECT_EQ(test->verdict(), smc::Verdict::Undecided);
  // The sample count stays 0 until a decision is reached, however many samples were fed.
  EXPECT_EQ(test->samples(), 0u);
}

// One sequence of update calls and the state expected after the last of them. The pairs are
// running totals, not increments: {100, 50} followed by {112, 62} means 12 further samples, all
// successes.
struct Calls {
  const char *line;
  std::vector<std::pair<unsigned long, unsigned long>> counts; // (n, x) per call
  smc::Verdict verdict;
  // The counts at the decision, both 0 while the verdict is Undecided.
  unsigned long samples, successes;
  const char *why;
};

TEST(SPRT, DecidesFromTheCumulativeCounts) {
  const Calls cases[] = {
      {"SPRT 0.5 100 0.1",
       {{100, 50}, {112, 62}},
       smc::Verdict::Accept,
       112,
       62,
       "100 balanced samples, then 12 net successes in one jump"},
      {"SPRT 0.5 100 0.1",
       {{100, 50}, {111, 61}, {134, 61}},
       smc::Verdict::Reject,
       134,
       61,
       "11 net successes do not accept; then 12 net failures reject"},
      {"SPRT 0.5 100 0.1",
       {{1, 1}, {3, 2}, {500, 250}},
       smc::Verdict::Undecided,
       0,
       0,
       "llr back at 0 after any number of samples"},
      {"SPRT 0.5 2 0.1",
       {{1, 0}, {2, 1}, {3, 2}, {4, 3}},
       smc::Verdict::Accept,
       4,
       3,
       "one failure first: two net successes needed"},
      {"SPRT 0.9 10 0.05",
       {{1, 1}},
       smc::Verdict::Undecided,
       0,
       0,
       "near 1 a success weighs little: ln(0.95/0.85) = 0.111"},
      {"SPRT 0.9 10 0.05",
       {{1, 0}, {2, 0}},
       smc::Verdict::Undecided,
       0,
       0,
       "a failure weighs ln(0.05/0.15) = -1.099; two are not yet -ln 10"},
      {"SPRT 0.9 10 0.05", {{1, 0}, {2, 0}, {3, 0}}, smc::Verdict::Reject, 3, 0, "three failures reject"},
  };
  for (const Calls &c : cases) {
    // Totals start again from zero in each case, so each needs its own test object.
    auto test = built<smc::SPRT>(c.line);
    for (const auto &call : c.counts)
      test->update(call.first, call.second);
    EXPECT_EQ(test->verdict(), c.verdict) << c.why;
    EXPECT_EQ(test->samples(), c.samples) << c.why;
    EXPECT_EQ(test->successes(), c.successes) << c.why;
  }
}

// With theta 0.5 and delta 0.25 the borders are 0.25 and 0.75, so one
// success adds exactly ln(0.75 / 0.25) = ln 3 = ln T for T = 3. With theta
// 0.625 and delta 0.125 the borders 0.5 and 0.75 make one failure add
// exactly ln(0.25 / 0.5) = -ln 2 = -ln T for T = 2.
TEST(SPRT, LlrEqualToLnTDecidesNothing) {
  // Stops before the table if the maths library rounds the two logarithms differently, since the
  // llr could then fall just beside the threshold instead of on it. The thetas, deltas and borders
  // used here are exact in binary and add no rounding of their own.
  ASSERT_EQ(std::log(0.5), -std::log(2.0)) << "the reject case relies on this identity";
  const Calls cases[] = {
      {"SPRT 0.5 3 0.25", {{1, 1}}, smc::Verdict::Undecided, 0, 0, "llr = ln T exactly: no decision"},
      {"SPRT 0.5 3 0.25", {{1, 1}, {2, 2}}, smc::Verdict::Accept, 2, 2, "llr = 2 ln T: accepts"},
      {"SPRT 0.625 2 0.125", {{1, 0}}, smc::Verdict::Undecided, 0, 0, "llr = -ln T exactly: no decision"},
      {"SPRT 0.625 2 0.125", {{1, 0}, {2, 0}}, smc::Verdict::Reject, 2, 0, "llr = -2 ln T: rejects"},
  };
  for (const Calls &c : cases) {
    auto test = built<smc::SPRT>(c.line);
    for (const auto &call : c.counts)
      test->update(call.first, call.second);
    EXPECT_EQ(test->verdict(), c.verdict) << c.why;
    EXPECT_EQ(test->samples(), c.samples) << c.why;
    EXPECT_EQ(test->successes(), c.successes) << c.why;
  }
}

TEST(SPRT, InitSetsTheBorders) {
  auto test = built<smc::SPRT>("SPRT 0.5 100 0.1");
  // Compared with a few units of rounding tolerance, since 0.5 - 0.1 need not give the very double
  // written as 0.4.
  EXPECT_DOUBLE_EQ(test->theta, 0.5);
  EXPECT_DOUBLE_EQ(test->T, 100);
  EXPECT_DOUBLE_EQ(test->delta, 0.1);
  EXPECT_DOUBLE_EQ(test->lowerBorder, 0.4);
  EXPECT_DOUBLE_EQ(test->upperBorder, 0.6);
  EXPECT_EQ(test->label(), "SPRT 0.5 100 0.1");
}

// Order shows only on lines with several faults: "SPRT 0.5 1 0.7" breaks both the T and the delta
// rule and must report T. An accepted line yields an empty refusal, so it fails the comparison
// too.
TEST(SPRT, ChecksRunInTheirFixedOrder) {
  const struct Case {
    const char *line;
    const char *message;
    const char *why;
  } cases[] = {
      {"SPRT 0.5 1 0.7", " : must have T > 1", "T is checked first, delta is bad too"},
      {"SPRT 0.5 1 0.1", " : must have T > 1", "T = 1 is refused"},
      {"SPRT 0.5 0.5 0.1", " : must have T > 1", "T below 1"},
      {"SPRT 1.2 10 0.7", " : must have 0 < theta < 1", "theta before delta"},
      {"SPRT 1 10 0.1", " : must have 0 < theta < 1", "theta = 1 is refused"},
      {"SPRT 0 10 0.1", " : must have 0 < theta < 1", "theta = 0 is refused"},
      {"SPRT -0.5 10 0.1", " : must have 0 < theta < 1", "negative theta"},
      {"SPRT 0.5 10 0.5", " : must have 0 < delta < 0.5", "delta = 0.5 is refused"},
      {"SPRT 0.5 10 0", " : must have 0 < delta < 0.5", "delta = 0 is refused"},
      {"SPRT 0.5 10 -0.1", " : must have 0 < delta < 0.5", "negative delta"},
      {"SPRT 0.3 10 0.3", " : indifference region borders 0 or 1", "theta - delta = 0"},
      {"SPRT 0.2 10 0.3", " : indifference region borders 0 or 1", "theta - delta < 0"},
      {"SPRT 0.8 10 0.25", " : indifference region borders 0 or 1", "theta + delta > 1"},
      {"SPRT 0.75 10 0.25", " : indifference region borders 0 or 1", "theta + delta = 1"},
      // A step of 0 in the log-likelihood ratio: the borders round together
      // (both steps 0), or only 1 - theta -+ delta do (no failure counts).
      {"SPRT 0.5 100 1e-17", " : indifference region too narrow for double precision",
       "0.5 -+ 1e-17 both round to 0.5: llr is 0 for ever"},
      {"SPRT 0.9 100 1e-17", " : indifference region too narrow for double precision",
       "near 1 as well"},
      {"SPRT 1e-10 100 1e-20", " : indifference region too narrow for double precision",
       "borders differ, but 1 minus each rounds to the same: failures add 0"},
      {"SPRT 0.5 1 1e-17", " : must have T > 1", "the new check comes last"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(refusal(c.line), std::string(c.line) + c.message) << c.why;
}

TEST(SPRT, AcceptsBordersJustInsideTheUnitInterval) {
  // Around 0.5 doubles are about 1e-16 apart or closer, so a delta of 1e-16 still moves both
  // borders off 0.5, where 1e-17 is lost.
  const char *lines[] = {"SPRT 0.30001 10 0.3", "SPRT 0.74999 10 0.25", "SPRT 0.5 1.0001 0.49",
                         "SPRT 0.5 100 1e-16", "SPRT 1e-10 100 1e-16"};
  for (const char *line : lines)
    EXPECT_EQ(refusal(line), "") << line;
}

// The narrowest regions accepted still decide: each step is non-zero, so a
// long enough run of successes accepts and one of failures rejects.
TEST(SPRT, NarrowestAcceptedRegionsStillDecide) {
  for (const char *line : {"SPRT 0.5 100 1e-16", "SPRT 1e-10 100 1e-16"}) {
    auto test = built<smc::SPRT>(line);
    EXPECT_GT(smc::SPRT::successStep(test->theta, test->delta), 0) << line;
    EXPECT_LT(smc::SPRT::failureStep(test->theta, test->delta), 0) << line;
    for (auto successes : {all, none}) {
      // Without the reset the second pass would start with the verdict of the success run, and the
      // check below would hold without the failures having counted.
      test->reset();
      // Steps can be as small as about 1e-16, so ln 100 takes some 1e16 to 1e17 samples; 2^62,
      // about 4.6e18, is well beyond that. The shift needs a 64-bit unsigned long.
      const unsigned long n = 1ul << 62;
      test->update(n, successes(n));
      EXPECT_NE(test->verdict(), smc::Verdict::Undecided) << line;
    }
  }
}

} // namespace
