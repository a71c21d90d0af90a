// BFTI: the region borders and prior odds, the decision points of the Bayes
// factor rule, its strict comparisons and its NaN case, the check order with
// every message, and the label.
#include <gtest/gtest.h>

#include "Support.h"

#include <string>

#include <gsl/gsl_cdf.h>

#include "BFTI.h"

namespace {

// Reference prior odds computed without GSL: for integer shapes a, b the
// beta distribution function at t is the binomial tail
// P(Bin(a + b - 1, t) >= a), evaluated exactly with Python's fractions.
TEST(BFTI, BordersAndPriorOddsMatchReferenceValues) {
  const struct {
    const char *line;
    double lowerBorder, upperBorder, priorOdds;
    const char *why;
  } cases[] = {
      {"BFTI 0.5 100 1 1 0.1", 0.4, 0.6, 2.0 / 3, "uniform prior: F(0.4) = 0.4"},
      {"BFTI 0.3 10 2 3 0.05", 0.25, 0.35, 0.3544973544973545,
       "F(0.25; 2, 3) = 67/256; the region counts with the null side"},
  };
  for (const auto &c : cases) {
    auto test = built<smc::BFTI>(c.line);
    EXPECT_DOUBLE_EQ(test->lowerBorder, c.lowerBorder) << c.why;
    EXPECT_DOUBLE_EQ(test->upperBorder, c.upperBorder) << c.why;
    EXPECT_NEAR(test->priorOdds, c.priorOdds, 1e-13 * c.priorOdds) << c.why;
  }
}

// Decision points. The uniform-prior rows are the closed forms
// B = (2/3) (1 - 0.6^(n+1)) / 0.4^(n+1) and its mirror; the BFTI 0.3 10 2 3
// 0.05 rows were found by evaluating B exactly in rational arithmetic
// (Python fractions) at every count, and the factor there clears its
// threshold by a wide margin.
TEST(BFTI, DecidesAtTheReferenceSamples) {
  const DecisionRow cases[] = {
      {"BFTI 0.5 100 1 1 0.1", all, 1, smc::Verdict::Accept, 5, "B = 155.17 at 5, 60.04 at 4"},
      {"BFTI 0.5 100 1 1 0.1", none, 1, smc::Verdict::Reject, 4,
       "B = 0.0074 at 4, 0.0196 at 3: the asymmetry"},
      {"BFTI 0.5 100 1 1 0.1", none, 3, smc::Verdict::Reject, 6,
       "jumps of three step over the 4th sample"},
      {"BFTI 0.3 10 2 3 0.05", half, 1, smc::Verdict::Accept, 12,
       "B = 10.98 at (12, 6), 4.73 at (11, 5)"},
      {"BFTI 0.3 10 2 3 0.05", tenth, 1, smc::Verdict::Reject, 4,
       "B = 0.0947 at (4, 0), 0.149 at (3, 0)"},
  };
  expectDecisions<smc::BFTI>(cases, 1000);
}

// When one posterior tail underflows to 0 the factor is infinite or 0; when
// both do (all mass inside the region) it is NaN, which decides nothing.
TEST(BFTI, EmptyTailsDecideByTheirSide) {
  const struct {
    unsigned long n, x;
    smc::Verdict verdict;
    const char *why;
  } cases[] = {
      {100000, 50000, smc::Verdict::Undecided, "both tails are 0: B is NaN"},
      {100000, 100000, smc::Verdict::Accept, "H_1 tail is 0: B infinite, accepts"},
      {100000, 0, smc::Verdict::Reject, "null tail is 0: B = 0, rejects"},
  };
  for (const auto &c : cases) {
    auto test = built<smc::BFTI>("BFTI 0.5 100 1 1 0.1");
    test->update(c.n, c.x);
    EXPECT_EQ(test->verdict(), c.verdict) << c.why;
  }
}

// A factor exactly equal to T or to 1/T decides nothing. T is set from the
// factor as the library computes it at the count before the decision, so
// the comparison meets exact equality there.
TEST(BFTI, FactorEqualToAThresholdDoesNotDecide) {
  const double priorOdds = gsl_cdf_beta_P(0.4, 1, 1) / (1 - gsl_cdf_beta_P(0.4, 1, 1));
  const double afterThreeSuccesses =
      priorOdds * (1 - gsl_cdf_beta_P(0.6, 4, 1)) / gsl_cdf_beta_P(0.4, 4, 1);
  const double afterThreeFailures =
      priorOdds * (1 - gsl_cdf_beta_P(0.6, 1, 4)) / gsl_cdf_beta_P(0.4, 1, 4);
  const struct {
    double T;
    double factor;
    unsigned long (*successes)(unsigned long n);
    smc::Verdict verdict;
    const char *why;
  } cases[] = {
      {afterThreeSuccesses, afterThreeSuccesses, all, smc::Verdict::Accept, "B = T after three successes"},
      {1 / afterThreeFailures, afterThreeFailures, none, smc::Verdict::Reject, "B = 1/T after three failures"},
  };
  for (const auto &c : cases) {
    auto test = built<smc::BFTI>("BFTI 0.5 " + exact(c.T) + " 1 1 0.1");
    // The threshold that the factor meets must be hit exactly.
    ASSERT_EQ(c.verdict == smc::Verdict::Accept ? test->T : 1 / test->T, c.factor) << c.why;
    test->update(3, c.successes(3));
    EXPECT_EQ(test->verdict(), smc::Verdict::Undecided) << c.why;
    test->update(4, c.successes(4));
    EXPECT_EQ(test->verdict(), c.verdict) << c.why;
  }
}

TEST(BFTI, RefusesBadParametersInOrder) {
  const struct {
    const char *line;
    const char *message;
    const char *why;
  } cases[] = {
      {"BFTI 0.5 1 1 1 0.7", " : must have T > 1", "T first, although delta is bad too"},
      {"BFTI 0 10 1 1 0.1", " : must have 0 < theta < 1", "theta = 0"},
      {"BFTI 1 10 0 1 0.7", " : must have 0 < theta < 1", "theta = 1, before the prior"},
      {"BFTI 0.5 10 0 1 0.1", " : must have alpha, beta > 0", "alpha = 0"},
      {"BFTI 0.5 10 1 -1 0.7", " : must have alpha, beta > 0", "beta, before delta"},
      {"BFTI 0.5 10 1 1 0.5", " : must have 0 < delta < 0.5", "0.5 itself is refused"},
      {"BFTI 0.5 10 1 1 0", " : must have 0 < delta < 0.5", "delta = 0"},
      {"BFTI 0.5 10 1 1", " : must have 0 < delta < 0.5", "a missing delta stays 0"},
      {"BFTI 0.1 10 1 1 0.1", " : indifference region borders 0 or 1", "theta - delta = 0"},
      {"BFTI 0.95 10 1 1 0.05", " : indifference region borders 0 or 1", "theta + delta = 1"},
      {"BFTI 0.5 100 10000 1 0.1", " : Prob(H_1) is either 0 or 1", "0.4^10000 is 0"},
      {"BFTI 0.5 100 1 10000 0.1", " : Prob(H_1) is either 0 or 1", "1 - 0.6^10000 is 1"},
      {"BFTI 0.5 100 1e6 1e6 1e-17", " : prior probability of H_1 is not a number",
       "the border rounds to 0.5, where GSL gives NaN"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(refusal(c.line), std::string(c.line) + c.message)
        << c.why;
}

// A region narrower than double precision is accepted: the borders meet at
// theta, and the factor is BFT's rule with BFTI's prior odds, which still
// decides (here the uniform prior's closed form 2^(n+1) - 1 at theta 0.5).
TEST(BFTI, RegionNarrowerThanPrecisionStillDecides) {
  auto test = built<smc::BFTI>("BFTI 0.5 100 1 1 1e-17");
  EXPECT_EQ(test->lowerBorder, test->upperBorder);
  feed(*test, all, 1, 100);
  EXPECT_EQ(test->verdict(), smc::Verdict::Accept);
  EXPECT_EQ(test->samples(), 6u);
}

TEST(BFTI, LabelAndResultLine) {
  auto test = built<smc::BFTI>("Bfti 0.50 1e2 1.0 1 0.10 extra");
  EXPECT_EQ(test->label(), "Bfti 0.5 100 1 1 0.1");
  feed(*test, none, 1, 100);
  ASSERT_NE(test->verdict(), smc::Verdict::Undecided);
  EXPECT_EQ(resultLine(*test),
            "Bfti 0.5 100 1 1 0.1: Reject Null hypothesis, successes = 0, samples = 4\n");
}

} // namespace
