// BFT: the prior odds, the decision points of the Bayes factor rule, its
// strict comparisons, the check order with every message, and the label.
#include <gtest/gtest.h>

#include "Support.h"

#include <string>

#include <gsl/gsl_cdf.h>

#include "BFT.h"

namespace {

// Prior probabilities of H_1, reference values computed without GSL: for
// integer shapes a, b the beta distribution function at t is the binomial
// tail P(Bin(a + b - 1, t) >= a), evaluated exactly with Python's fractions;
// for a = b = 1/2 it is the closed form (2/pi) arcsin(sqrt t).
TEST(BFT, PriorOddsMatchReferenceValues) {
  const struct {
    const char *line;
    double priorOdds;
    const char *why;
  } cases[] = {
      {"BFT 0.5 100 1 1", 1.0, "uniform prior: Prob(H_1) = 1/2"},
      {"BFT 0.9 10 1 1", 9.0, "uniform prior: Prob(H_1) = 0.9"},
      {"BFT 0.3 10 2 3", 0.5344483658124904, "Prob(H_1) = I_0.3(2,3) = 0.3483 exactly"},
      {"BFT 0.25 10 0.5 0.5", 0.5, "arcsine prior: Prob(H_1) = (2/pi) arcsin(1/2) = 1/3"},
  };
  for (const auto &c : cases)
    EXPECT_NEAR(built<smc::BFT>(c.line)->priorOdds, c.priorOdds, 1e-13 * c.priorOdds) << c.why;
}

// Decision points. The uniform-prior rows are the closed forms
// B = 2^(n+1) - 1 and B = 9 (0.9^-(n+1) - 1); the BFT 0.3 10 2 3 rows were
// found by evaluating B exactly in rational arithmetic (Python fractions) at
// every count, and the factor there clears its threshold by a wide margin.
TEST(BFT, DecidesAtTheReferenceSamples) {
  const DecisionRow cases[] = {
      {"BFT 0.5 100 1 1", all, 1, smc::Verdict::Accept, 6, "B = 127 > 100 at 6, 63 at 5"},
      {"BFT 0.5 100 1 1", none, 1, smc::Verdict::Reject, 6, "B = 1/127 < 1/100 at 6, 1/63 at 5"},
      {"BFT 0.9 10 1 1", all, 1, smc::Verdict::Accept, 7, "B = 11.9 at 7, 9.82 at 6"},
      {"BFT 0.3 10 2 3", half, 1, smc::Verdict::Accept, 16,
       "B = 10.61 at (16, 8), 5.83 at (15, 7)"},
      {"BFT 0.3 10 2 3", tenth, 1, smc::Verdict::Reject, 6,
       "B = 0.0938 at (6, 0), 0.130 at (5, 0)"},
      {"BFT 0.3 10 2 3", half, 4, smc::Verdict::Accept, 16,
       "jumps of four: 6.65 at (12, 6), then 16"},
      {"BFT 0.5 100 1 1", all, 5, smc::Verdict::Accept, 10,
       "jumps of five overshoot the 6th sample"},
      {"BFT 0.5 100 1 1", all, 2000, smc::Verdict::Accept, 2000,
       "P = 0.5^2001 underflows to 0: B infinite"},
      {"BFT 0.5 100 1 1", none, 2000, smc::Verdict::Reject, 2000, "P rounds to 1: B = 0"},
  };
  expectDecisions<smc::BFT>(cases, 5000);
}

// A factor exactly equal to T or to 1/T decides nothing. T is set to the
// factor as the library computes it after five samples, so the comparison
// meets exact equality there; the sixth sample then decides.
TEST(BFT, FactorEqualToAThresholdDoesNotDecide) {
  const double afterFiveSuccesses = 1 / gsl_cdf_beta_P(0.5, 6, 1) - 1;
  const double afterFiveFailures = 1 / gsl_cdf_beta_P(0.5, 1, 6) - 1;
  const struct {
    double T;
    double factor;
    unsigned long (*successes)(unsigned long n);
    smc::Verdict verdict;
    const char *why;
  } cases[] = {
      {afterFiveSuccesses, afterFiveSuccesses, all, smc::Verdict::Accept, "B = T after five successes"},
      {1 / afterFiveFailures, afterFiveFailures, none, smc::Verdict::Reject, "B = 1/T after five failures"},
  };
  for (const auto &c : cases) {
    auto test = built<smc::BFT>("BFT 0.5 " + exact(c.T) + " 1 1");
    // The threshold that the factor meets must be hit exactly.
    ASSERT_EQ(c.verdict == smc::Verdict::Accept ? test->T : 1 / test->T, c.factor) << c.why;
    test->update(5, c.successes(5));
    EXPECT_EQ(test->verdict(), smc::Verdict::Undecided) << c.why;
    test->update(6, c.successes(6));
    EXPECT_EQ(test->verdict(), c.verdict) << c.why;
  }
}

TEST(BFT, RefusesBadParametersInOrder) {
  const struct {
    const char *line;
    const char *message;
    const char *why;
  } cases[] = {
      {"BFT 0.5 1 1 1", " : must have T > 1", "T = 1 is refused"},
      {"BFT 2 0.5 -1 -1", " : must have T > 1", "T is checked first, before theta"},
      {"BFT 0 10 1 1", " : must have 0 < theta < 1", "theta = 0"},
      {"BFT 1 10 0 0", " : must have 0 < theta < 1", "theta = 1, before the prior"},
      {"BFT 0.5 10 0 1", " : must have alpha, beta > 0", "alpha = 0"},
      {"BFT 0.5 10 1 -2", " : must have alpha, beta > 0", "beta negative, same message"},
      {"BFT 0.5 10 1", " : must have alpha, beta > 0", "a missing beta stays 0"},
      {"BFT 0.01 10 10000 1", " : Prob(H_1) is either 0 or 1", "prior mass below theta is 0"},
      {"BFT 0.99 10 1 10000", " : Prob(H_1) is either 0 or 1", "prior mass below theta is 1"},
      {"BFT 0.5 100 1e6 1e6", " : prior probability of H_1 is not a number",
       "GSL gives NaN: every factor would be NaN"},
      {"BFT 0.5 1 1e6 1e6", " : must have T > 1", "the new check comes last"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(refusal(c.line), std::string(c.line) + c.message)
        << c.why;
}

TEST(BFT, LabelAndResultLine) {
  auto test = built<smc::BFT>("  bft 0.50 100.0 1 1 extra words");
  EXPECT_EQ(test->label(), "bft 0.5 100 1 1");
  feed(*test, all, 1, 100);
  ASSERT_NE(test->verdict(), smc::Verdict::Undecided);
  EXPECT_EQ(resultLine(*test),
            "bft 0.5 100 1 1: Accept Null hypothesis, successes = 6, samples = 6\n");
}

} // namespace
