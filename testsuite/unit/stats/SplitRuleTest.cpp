// The SPLIT line and its two-stage rule: the lines read and refused, the
// bound of the relative variance, the second stage sized from the pilot's
// bound, the estimate from the second stage alone and the interval from the
// pilot's spread (widened only by the second stage's), a pilot without
// enough non-zero estimates that grows, and the cap that leaves the rule
// undecided.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <gsl/gsl_cdf.h>

#include "Registry.h"
#include "SplitRule.h"

namespace {

using smc::SplitRule;

TEST(SplitLine, ReadsAndRefuses) {
  struct Case {
    const char *line;
    const char *label; // empty: refused with `error`
    const char *error;
  } cases[] = {
      {"SPLIT 0.2 0.95", "SPLIT 0.2 0.95", ""},
      {"  split 0.10 .9", "split 0.1 0.9", ""},
      {"SPLIT 0.2", "", "SPLIT 0.2: missing the confidence c"},
      {"SPLIT", "", "SPLIT: missing the relative half-width r"},
      {"SPLIT x 0.9", "", "SPLIT x 0.9: bad number for the relative half-width r"},
      {"SPLIT 1 0.9", "", "SPLIT 1 0.9 : must have 0 < r < 1"},
      {"SPLIT 0 0.9", "", "SPLIT 0 0.9 : must have 0 < r < 1"},
      {"SPLIT 0.2 1", "", "SPLIT 0.2 1 : must have 0 < c < 1"},
      {"SPLIT 0.2 nan", "", "SPLIT 0.2 nan: bad number for the confidence c"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_TRUE(smc::isSplitLine(c.line));
    std::string error;
    std::optional<smc::SplitLine> s = smc::parseSplitLine(c.line, error);
    if (*c.label) {
      ASSERT_TRUE(s) << error;
      EXPECT_EQ(s->label, c.label);
    } else {
      EXPECT_FALSE(s);
      EXPECT_EQ(error, c.error);
    }
  }
  EXPECT_FALSE(smc::isSplitLine("SPLITS 0.2 0.9"));
  EXPECT_FALSE(smc::isSplitLine("CHB 0.2 0.9"));
  // The registry never knows it: the driver programs call it unknown.
  EXPECT_EQ(smc::findRow("SPLIT 0.2 0.95"), nullptr);
}

// Feeds `count` estimates alternating lo, hi.
void feed(SplitRule &rule, std::uint64_t count, double lo, double hi) {
  for (std::uint64_t i = 0; i < count; ++i)
    rule.add(i % 2 ? hi : lo, 3);
}

// The bound of the relative variance: s²/m² (n-1)/χ²_{1-γ}(n-1), with the
// quantiles from tables (χ²_{0.1}(29) = 19.768, χ²_{0.25}(9) = 5.899,
// χ²_{0.05}(1) = 0.00393), and infinite where nothing bounds it.
TEST(SplitRuleBound, ChiSquareUpperBoundOfTheRelativeVariance) {
  struct Case {
    std::uint64_t n;
    double m, s2, gamma, bound;
  } cases[] = {
      {30, 1e-6, 1e-12, 0.9, 29 / 19.768},
      {30, 2e-6, 1e-12, 0.9, 0.25 * 29 / 19.768},
      {10, 1.0, 3.0, 0.75, 3 * 9 / 5.899},
      {2, 1.0, 1.0, 0.95, 1 / 0.0039321},
      {30, 1e-6, 0, 0.9, 0},
      {1, 1.0, 1.0, 0.9, INFINITY},
      {30, 0, 0, 0.9, INFINITY},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.n);
    const double b = smc::relativeVarianceBound(c.n, c.m, c.s2, c.gamma);
    if (std::isinf(c.bound))
      EXPECT_TRUE(std::isinf(b));
    else
      EXPECT_NEAR(b, c.bound, 1e-3 * c.bound + 1e-12);
  }
}

// The pilot alone sizes the second stage, from the bound of its relative
// variance; the second stage alone gives the estimate, and its interval is
// [m / (1 + e), m / (1 - e)] with e from the pilot's bound, whatever the
// second stage's own (smaller) spread.
TEST(SplitRuleStages, PilotSizesTheSecondStageAndStatesItsSpread) {
  const double r = 0.1, c = 0.95;
  SplitRule rule({r, c}, 1000000);
  EXPECT_EQ(rule.wanted(), SplitRule::pilotRuns);
  feed(rule, 30, 0.5e-6, 1.5e-6); // mean 1e-6, s² = 0.25e-12 * 30/29
  const double z = gsl_cdf_ugaussian_Pinv(0.975);
  const double v = 0.25 * 30 / 29 * 29 / gsl_cdf_chisq_Pinv(1 - SplitRule::boundConfidence, 29);
  EXPECT_NEAR(rule.boundedVariance(), v, 1e-12);
  const auto m = static_cast<std::uint64_t>(std::ceil(z * z * v / (r * r)));
  EXPECT_EQ(rule.planned(), m);
  EXPECT_EQ(rule.wanted(), m);
  EXPECT_FALSE(rule.decided());
  // The second stage comes out at 2e-6 with a small spread: the pilot's
  // values must not enter the estimate, nor this spread the interval.
  feed(rule, m - 1, 1.9e-6, 2.1e-6);
  EXPECT_FALSE(rule.decided());
  rule.add(2e-6, 3);
  ASSERT_TRUE(rule.decided());
  EXPECT_EQ(rule.wanted(), 0u);
  EXPECT_EQ(rule.runs(), 30 + m);
  const double mean =
      (std::ceil((m - 1) / 2.0) * 1.9e-6 + std::floor((m - 1) / 2.0) * 2.1e-6 + 2e-6) / m;
  EXPECT_NEAR(rule.estimate(), mean, 1e-15);
  const double e = z * std::sqrt(v / m);
  EXPECT_LE(e, r);
  EXPECT_GT(e, 0.99 * r) << "the bound asks for just enough repetitions";
  EXPECT_NEAR(rule.lower(), mean / (1 + e), 1e-16);
  EXPECT_NEAR(rule.upper(), mean / (1 - e), 1e-16);
  EXPECT_EQ(rule.levels(), 3u);
}

// A second stage more spread than the pilot's bound widens the interval
// (its own s²/m² takes the bound's place); beyond e = 1 the upper end is
// m (1 + e), the interval still finite and holding the estimate.
TEST(SplitRuleStages, SecondStageSpreadOnlyWidens) {
  struct Case {
    double c;
    unsigned every; // the second stage: hi at every `every`-th, else 0
    bool beyondOne; // e >= 1
  } cases[] = {{0.95, 2, false}, {0.99, 10, true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.every);
    SplitRule rule({0.5, k.c}, 1000000);
    feed(rule, 30, 0.9e-6, 1.1e-6);
    const std::uint64_t m = rule.planned();
    ASSERT_EQ(m, SplitRule::pilotRuns) << "a precise pilot: the smallest second stage";
    std::vector<double> x;
    for (std::uint64_t i = 0; i < m; ++i)
      x.push_back(i % k.every == 0 ? 4e-6 : 0);
    for (double v : x)
      rule.add(v, 2);
    ASSERT_TRUE(rule.decided());
    double mean = 0, s2 = 0;
    for (double v : x)
      mean += v / m;
    for (double v : x)
      s2 += (v - mean) * (v - mean) / (m - 1);
    const double own = s2 / (mean * mean);
    ASSERT_GT(own, rule.boundedVariance());
    const double e = gsl_cdf_ugaussian_Pinv((1 + k.c) / 2) * std::sqrt(own / m);
    EXPECT_EQ(e >= 1, k.beyondOne);
    EXPECT_NEAR(rule.estimate(), mean, 1e-18);
    EXPECT_NEAR(rule.lower(), mean / (1 + e), 1e-15);
    EXPECT_NEAR(rule.upper(), e < 1 ? mean / (1 - e) : mean * (1 + e), 1e-15);
  }
}

TEST(SplitRuleStages, SecondStageHasAtLeastThePilotsSize) {
  SplitRule rule({0.5, 0.9}, 1000);
  feed(rule, 30, 1e-3, 1e-3); // no spread at all
  EXPECT_EQ(rule.planned(), SplitRule::pilotRuns);
  feed(rule, 30, 1e-3, 1e-3);
  EXPECT_TRUE(rule.decided());
  EXPECT_EQ(rule.lower(), 1e-3);
  EXPECT_EQ(rule.upper(), 1e-3);
}

TEST(SplitRuleStages, PilotWithoutEnoughHitsGrowsUntilTheCap) {
  SplitRule rule({0.2, 0.95}, 100);
  feed(rule, 30, 0, 0);
  EXPECT_EQ(rule.wanted(), 30u) << "the pilot grows by 30";
  rule.add(1e-9, 1);
  rule.add(2e-9, 1);
  feed(rule, 28, 0, 0); // two hits: not enough
  EXPECT_EQ(rule.planned(), 0u);
  EXPECT_EQ(rule.wanted(), 30u);
  feed(rule, 30, 0, 0);
  EXPECT_EQ(rule.wanted(), 10u) << "the cap cuts the last batch";
  feed(rule, 10, 0, 0);
  EXPECT_EQ(rule.wanted(), 0u);
  EXPECT_FALSE(rule.decided());
  EXPECT_EQ(rule.runs(), 100u);
  EXPECT_NEAR(rule.estimate(), 3e-9 / 100, 1e-20);
}

// A first pilot block with fewer than sparseHits non-zero estimates starts
// the pilot afresh with ten times the particles, up to the most allowed;
// the discarded block counts as runs but enters neither the bound nor the
// estimate. At sparseHits, or without room to grow, the pilot goes on.
TEST(SplitRuleStages, SparsePilotGrowsTheParticles) {
  // hits non-zero estimates (2e-6) in a block of 30, the rest 0.
  auto block = [](SplitRule &rule, std::uint64_t hits, double value) {
    for (std::uint64_t i = 0; i < SplitRule::pilotRuns; ++i)
      rule.add(i < hits ? value : 0, 1);
  };
  struct Case {
    std::uint32_t most;
    std::uint64_t hits;
    std::uint32_t particles; // after the first block
  } cases[] = {{10000, 9, 1000}, {10000, 10, 100}, {100, 9, 100}, {500, 0, 500}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.most << " " << k.hits);
    SplitRule rule({0.2, 0.95}, 100000, 100, k.most);
    EXPECT_EQ(rule.particles(), 100u);
    block(rule, k.hits, 2e-6);
    EXPECT_EQ(rule.particles(), k.particles);
    EXPECT_EQ(rule.runs(), SplitRule::pilotRuns);
    EXPECT_EQ(rule.planned() > 0, k.particles == 100 && k.hits >= SplitRule::pilotHits);
  }
  // Two growths, then a block that sizes the second stage from itself alone.
  SplitRule rule({0.2, 0.95}, 100000, 100, 10000);
  block(rule, 2, 1e-3);
  block(rule, 5, 1e-3);
  EXPECT_EQ(rule.particles(), 10000u);
  EXPECT_EQ(rule.planned(), 0u);
  feed(rule, 30, 1e-6, 3e-6);
  EXPECT_EQ(rule.particles(), 10000u) << "no growth beyond the most";
  const double v = (30.0 / 29 / 4) * 29 / gsl_cdf_chisq_Pinv(1 - SplitRule::boundConfidence, 29);
  EXPECT_NEAR(rule.boundedVariance(), v, 1e-9) << "the discarded blocks must not enter the bound";
  EXPECT_EQ(rule.runs(), 90u);
  feed(rule, rule.planned(), 2e-6, 2e-6);
  ASSERT_TRUE(rule.decided());
  EXPECT_NEAR(rule.estimate(), 2e-6, 1e-18);
}

TEST(SplitRuleStages, CapInTheSecondStageLeavesItUndecided) {
  SplitRule rule({0.01, 0.99}, 200);
  feed(rule, 30, 1e-6, 3e-6);
  ASSERT_GT(rule.planned(), 170u);
  EXPECT_EQ(rule.wanted(), 170u);
  feed(rule, 170, 2e-6, 2e-6);
  EXPECT_EQ(rule.wanted(), 0u);
  EXPECT_FALSE(rule.decided());
  EXPECT_NEAR(rule.estimate(), 2e-6, 1e-15) << "the estimate of the second stage so far";
}

} // namespace
