// The Clopper-Pearson interval: its closed forms at k = 0 and k = n, and
// its coverage computed exactly (the binomial probability of every k whose
// interval holds p), at least the level on a grid of n and p; the figures
// in docs/validation.md come from the same computation.
#include <gtest/gtest.h>

#include <cmath>

#include <gsl/gsl_randist.h>

#include "BinomialInterval.h"

namespace smc::engine::analysis {
namespace {

TEST(BinomialInterval, ClosedFormsAtTheEnds) {
  for (std::uint64_t n : {1u, 10u, 1000u}) {
    const double tail = std::pow(0.025, 1.0 / static_cast<double>(n));
    Interval zero = clopperPearson(0, n, 0.95);
    EXPECT_EQ(zero.low, 0.0);
    EXPECT_NEAR(zero.high, 1 - tail, 1e-9);
    Interval all = clopperPearson(n, n, 0.95);
    EXPECT_NEAR(all.low, tail, 1e-9);
    EXPECT_EQ(all.high, 1.0);
  }
}

double coverage(std::uint64_t n, double p, double level) {
  double c = 0;
  for (std::uint64_t k = 0; k <= n; ++k) {
    Interval i = clopperPearson(k, n, level);
    if (i.low <= p && p <= i.high)
      c += gsl_ran_binomial_pdf(static_cast<unsigned>(k), p, static_cast<unsigned>(n));
  }
  return c;
}

TEST(BinomialInterval, CoversAtLeastTheLevelEverywhere) {
  for (double level : {0.9, 0.95, 0.99})
    for (std::uint64_t n : {5u, 20u, 100u, 500u})
      for (double p = 0.005; p < 1; p += 0.0435) {
        SCOPED_TRACE(std::to_string(n) + " " + std::to_string(p));
        EXPECT_GE(coverage(n, p, level), level - 1e-9);
      }
}

TEST(BinomialInterval, NarrowsAsTheSamplesGrow) {
  Interval a = clopperPearson(30, 100, 0.95), b = clopperPearson(300, 1000, 0.95);
  EXPECT_LT(a.low, 0.3);
  EXPECT_GT(a.high, 0.3);
  EXPECT_LT(b.high - b.low, (a.high - a.low) / 2);
}

} // namespace
} // namespace smc::engine::analysis
