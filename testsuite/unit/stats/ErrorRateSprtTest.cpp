// ErrorRateSprt: thresholds from the error rates, the decision points of runs of
// successes and failures worked by hand, agreement with SPRT's thresholds
// when alpha = beta = 1/(T + 1), and the order of the parameter checks.
#include <gtest/gtest.h>

#include <cmath>

#include "ErrorRateSprt.h"

namespace {

using smc::ErrorRateSprt;
using Decision = smc::ErrorRateSprt::Decision;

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
    const ErrorRateSprt w(k.theta, k.delta, k.alpha, k.beta);
    EXPECT_NEAR(w.acceptAbove(), k.accept, 1e-6);
    EXPECT_NEAR(w.rejectBelow(), k.reject, 1e-6);
    EXPECT_DOUBLE_EQ(w.lowerBorder(), k.theta - k.delta);
    EXPECT_DOUBLE_EQ(w.upperBorder(), k.theta + k.delta);
    for (unsigned long n = 1; n < k.allSuccesses; ++n)
      EXPECT_EQ(w.decide(n, n), Decision::Continue) << n;
    EXPECT_EQ(w.decide(k.allSuccesses, k.allSuccesses), Decision::AcceptNull);
    for (unsigned long n = 1; n < k.allFailures; ++n)
      EXPECT_EQ(w.decide(n, 0), Decision::Continue) << n;
    EXPECT_EQ(w.decide(k.allFailures, 0), Decision::RejectNull);
  }
  // Mixed counts: 20 successes in 30 samples at borders 0.4 and 0.6 give
  // llr = 10 ln 1.5 = 4.0547, past the acceptance threshold; 10 in 30 the
  // mirror image; 15 in 30 give 0.
  const ErrorRateSprt w(0.5, 0.1, 0.05, 0.1);
  EXPECT_EQ(w.decide(30, 20), Decision::AcceptNull);
  EXPECT_EQ(w.decide(30, 10), Decision::RejectNull);
  EXPECT_EQ(w.decide(30, 15), Decision::Continue);
  EXPECT_NEAR(w.logLikelihoodRatio(30, 20), 10 * std::log(1.5), 1e-12);
}

// With alpha = beta = 1/(T + 1), Wald's thresholds are SPRT's ln T and
// -ln T, so the two tests decide alike on every count away from a tie.
TEST(ErrorRateSprt, EqualErrorRatesGiveSprtThresholds) {
  for (double T : {10.0, 100.0, 1000.0}) {
    const double e = 1 / (T + 1);
    const ErrorRateSprt w(0.3, 0.05, e, e);
    EXPECT_NEAR(w.acceptAbove(), std::log(T), 1e-12);
    EXPECT_NEAR(w.rejectBelow(), -std::log(T), 1e-12);
    for (unsigned long n = 1; n <= 400; ++n)
      for (unsigned long x = 0; x <= n; ++x) {
        const double llr = w.logLikelihoodRatio(n, x);
        if (std::fabs(std::fabs(llr) - std::log(T)) < 1e-9)
          continue;
        const Decision sprt = llr > std::log(T)    ? Decision::AcceptNull
                              : llr < -std::log(T) ? Decision::RejectNull
                                                   : Decision::Continue;
        ASSERT_EQ(w.decide(n, x), sprt) << T << " " << n << " " << x;
      }
  }
}

TEST(ErrorRateSprt, RefusesBadParametersInOrder) {
  const char *theta = " : must have 0 < theta < 1", *delta = " : must have 0 < delta < 0.5",
             *alpha = " : must have 0 < alpha < 0.5", *beta = " : must have 0 < beta < 0.5",
             *borders = " : indifference region borders 0 or 1";
  const struct {
    double theta, delta, alpha, beta;
    const char *message;
    const char *why;
  } cases[] = {
      {0.5, 0.05, 0.05, 0.1, nullptr, "valid"},
      {0.5, 0.4999, 0.4999, 1e-9, nullptr, "just inside every range"},
      {0, 0.05, 0.05, 0.05, theta, "theta 0"},
      {1, 0.05, 0.05, 0.05, theta, "theta 1"},
      {1.2, 0.7, 0, 0, theta, "theta reported first"},
      {0.5, 0, 0.05, 0.05, delta, "delta 0"},
      {0.5, 0.5, 0.05, 0.05, delta, "delta 0.5"},
      {0.5, 0.05, 0, 0.05, alpha, "alpha 0"},
      {0.5, 0.05, 0.5, 0.05, alpha, "alpha 0.5"},
      {0.5, 0.05, 0.6, 0.6, alpha, "alpha before beta"},
      {0.5, 0.05, 0.05, 0, beta, "beta 0"},
      {0.5, 0.05, 0.05, 0.5, beta, "beta 0.5"},
      {0.5, 0.05, 0.05, NAN, beta, "beta not a number"},
      {0.3, 0.3, 0.05, 0.05, borders, "theta - delta = 0"},
      {0.8, 0.25, 0.05, 0.05, borders, "theta + delta above 1"},
      {0.8, 0.25, 0.7, 0.05, alpha, "range checks before the borders"},
  };
  for (const auto &k : cases) {
    const char *got = ErrorRateSprt::invalid(k.theta, k.delta, k.alpha, k.beta);
    if (k.message == nullptr)
      EXPECT_EQ(got, nullptr) << k.why;
    else
      EXPECT_STREQ(got, k.message) << k.why;
  }
}

} // namespace
