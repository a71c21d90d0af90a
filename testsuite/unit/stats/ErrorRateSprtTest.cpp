// ErrorRateSprt (WALD): thresholds from the error rates, the decision points
// of runs of successes and failures worked by hand, agreement with SPRT's
// decisions when alpha = beta = 1/(T + 1), the result line, and the order of
// the registry's parameter checks.
#include <gtest/gtest.h>

#include <cmath>

#include "ErrorRateSprt.h"
#include "SPRT.h"
#include "Support.h"

namespace {

using smc::ErrorRateSprt;
using smc::Verdict;

std::string waldLine(double theta, double delta, double alpha, double beta) {
  std::ostringstream line;
  line << "WALD " << theta << ' ' << delta << ' ' << alpha << ' ' << beta;
  return line.str();
}

// The verdict of a fresh test on the counts (n, x) alone.
Verdict decide(ErrorRateSprt &test, unsigned long n, unsigned long x) {
  test.reset();
  return test.update(n, x);
}

// Hand computation: a success adds ln(p1/p0), a failure ln((1-p1)/(1-p0)).
// WALD 0.5 0.1 0.05 0.1: steps +-ln 1.5 = 0.405465; accept above
// ln(0.95/0.1) = 2.251292 (6 successes: 2.4328), reject below
// ln(0.05/0.9) = -2.890372 (8 failures: -3.2437; 7 give -2.8383).
// WALD 0.9 0.05 0.01 0.05: steps ln(0.95/0.85) = 0.111226 and
// ln(0.05/0.15) = -1.098612; accept above ln(0.99/0.05) = 2.985682
// (27 successes: 3.0031; 26: 2.8919), reject below ln(0.01/0.95) =
// -4.553877 (5 failures: -5.4931; 4: -4.3944).
TEST(ErrorRateSprt, ThresholdsAndDecisionPointsByHand) {
  const struct {
    double theta, delta, alpha, beta;
    double accept, reject;
    unsigned long allSuccesses, allFailures;
  } cases[] = {
      {0.5, 0.1, 0.05, 0.1, 2.251292, -2.890372, 6, 8},
      {0.9, 0.05, 0.01, 0.05, 2.985682, -4.553877, 27, 5},
  };
  for (const auto &k : cases) {
    auto test = built<ErrorRateSprt>(waldLine(k.theta, k.delta, k.alpha, k.beta));
    ErrorRateSprt &w = *test;
    EXPECT_NEAR(w.acceptAbove(), k.accept, 1e-6);
    EXPECT_NEAR(w.rejectBelow(), k.reject, 1e-6);
    EXPECT_DOUBLE_EQ(w.lowerBorder(), k.theta - k.delta);
    EXPECT_DOUBLE_EQ(w.upperBorder(), k.theta + k.delta);
    for (unsigned long n = 1; n < k.allSuccesses; ++n)
      EXPECT_EQ(decide(w, n, n), Verdict::Undecided) << n;
    EXPECT_EQ(decide(w, k.allSuccesses, k.allSuccesses), Verdict::Accept);
    for (unsigned long n = 1; n < k.allFailures; ++n)
      EXPECT_EQ(decide(w, n, 0), Verdict::Undecided) << n;
    EXPECT_EQ(decide(w, k.allFailures, 0), Verdict::Reject);
  }
  // Mixed counts: 20 successes in 30 samples at borders 0.4 and 0.6 give
  // llr = 10 ln 1.5 = 4.0547, past the acceptance threshold; 10 in 30 the
  // mirror image; 15 in 30 give 0.
  auto w = built<ErrorRateSprt>("wald 0.5 0.1 0.05 0.1");
  EXPECT_EQ(decide(*w, 30, 20), Verdict::Accept);
  EXPECT_EQ(decide(*w, 30, 10), Verdict::Reject);
  EXPECT_EQ(decide(*w, 30, 15), Verdict::Undecided);
  EXPECT_NEAR(w->logLikelihoodRatio(30, 20), 10 * std::log(1.5), 1e-12);
  // Fed one sample at a time, all successes accept at the 6th, with SPRT's
  // result line.
  w->reset();
  feed(*w, all, 1, 100);
  EXPECT_EQ(resultLine(*w), "wald 0.5 0.1 0.05 0.1: Accept Null hypothesis, successes = 6, "
                            "samples = 6\n");
  w->reset();
  feed(*w, none, 1, 100);
  EXPECT_EQ(resultLine(*w), "wald 0.5 0.1 0.05 0.1: Reject Null hypothesis, successes = 0, "
                            "samples = 8\n");
}

// With alpha = beta = 1/(T + 1), Wald's thresholds are SPRT's ln T and
// -ln T, so WALD and SPRT on the same region decide alike on every count
// away from a tie.
TEST(ErrorRateSprt, EqualErrorRatesGiveSprtDecisions) {
  for (double T : {10.0, 100.0, 1000.0}) {
    const double e = 1 / (T + 1);
    auto w = built<ErrorRateSprt>("WALD 0.3 0.05 " + exact(e) + " " + exact(e));
    auto sprt = built<smc::SPRT>("SPRT 0.3 " + exact(T) + " 0.05");
    EXPECT_NEAR(w->acceptAbove(), std::log(T), 1e-12);
    EXPECT_NEAR(w->rejectBelow(), -std::log(T), 1e-12);
    for (unsigned long n = 1; n <= 400; ++n)
      for (unsigned long x = 0; x <= n; ++x) {
        const double llr = w->logLikelihoodRatio(n, x);
        if (std::fabs(std::fabs(llr) - std::log(T)) < 1e-9)
          continue;
        sprt->reset();
        ASSERT_EQ(decide(*w, n, x), sprt->update(n, x)) << T << " " << n << " " << x;
      }
  }
}

// Checks in order: theta, delta, alpha, beta (reading order), then the
// region borders and the resolution of the likelihood ratio, as SPRT's.
TEST(ErrorRateSprt, RefusesBadParametersInOrder) {
  const std::string theta = " : must have 0 < theta < 1", delta = " : must have 0 < delta < 0.5",
                    alpha = " : must have 0 < alpha < 0.5", beta = " : must have 0 < beta < 0.5",
                    borders = " : indifference region borders 0 or 1",
                    narrow = " : indifference region too narrow for double precision";
  const struct {
    const char *line;
    std::string message;
    const char *why;
  } cases[] = {
      {"WALD 0.5 0.05 0.05 0.1", "", "valid"},
      {"wald 0.5 0.4999 0.4999 1e-9", "", "just inside every range, keyword in lower case"},
      {"WALD 0 0.05 0.05 0.05", theta, "theta 0"},
      {"WALD 1 0.05 0.05 0.05", theta, "theta 1"},
      {"WALD 1.2 0.7 0 0", theta, "theta reported first"},
      {"WALD 0.5 0 0.05 0.05", delta, "delta 0"},
      {"WALD 0.5 0.5 0.05 0.05", delta, "delta 0.5"},
      {"WALD 0.5 0.05 0 0.05", alpha, "alpha 0"},
      {"WALD 0.5 0.05 0.5 0.05", alpha, "alpha 0.5"},
      {"WALD 0.5 0.05 0.6 0.6", alpha, "alpha before beta"},
      {"WALD 0.5 0.05 0.05 0", beta, "beta 0"},
      {"WALD 0.5 0.05 0.05 0.5", beta, "beta 0.5"},
      {"WALD 0.5 0.05 0.05", beta, "beta missing"},
      {"WALD 0.3 0.3 0.05 0.05", borders, "theta - delta = 0"},
      {"WALD 0.8 0.25 0.05 0.05", borders, "theta + delta above 1"},
      {"WALD 0.8 0.25 0.7 0.05", alpha, "range checks before the borders"},
      {"WALD 0.5 1e-17 0.05 0.05", narrow, "a region that no sample can resolve"},
  };
  for (const auto &k : cases)
    EXPECT_EQ(refusal(k.line), k.message.empty() ? "" : k.line + k.message) << k.why;
}

} // namespace
