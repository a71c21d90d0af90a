// The SPLIT line and its two-stage rule: the lines read and refused, the
// second stage sized from the pilot, the estimate and interval taken from
// the second stage alone, Johnson's skewness-corrected interval, a pilot without enough non-zero estimates that
// grows, and the cap that leaves the rule undecided.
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
    const char *label;  // empty: refused with `error`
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

TEST(SplitRuleStages, PilotSizesTheSecondStageWhichAloneGivesTheInterval) {
  const double r = 0.1, c = 0.95;
  SplitRule rule({r, c}, 1000000);
  EXPECT_EQ(rule.wanted(), SplitRule::pilotRuns);
  feed(rule, 30, 0.5e-6, 1.5e-6);  // mean 1e-6, sd 0.5e-6 * sqrt(30/29)
  const double z = gsl_cdf_ugaussian_Pinv(0.975);
  const double sd = 0.5e-6 * std::sqrt(30.0 / 29);
  const auto m = static_cast<std::uint64_t>(std::ceil(std::pow(z * sd / (r * 1e-6), 2)));
  EXPECT_EQ(rule.planned(), m);
  EXPECT_EQ(rule.wanted(), m);
  EXPECT_FALSE(rule.decided());
  // The second stage comes out at 2e-6 with a smaller spread: the pilot's
  // values must not enter the estimate.
  feed(rule, m, 1.9e-6, 2.1e-6);
  EXPECT_TRUE(rule.decided());
  EXPECT_EQ(rule.wanted(), 0u);
  EXPECT_EQ(rule.runs(), 30 + m);
  EXPECT_NEAR(rule.estimate(), 2e-6, 1e-15);
  const double half = z * 0.1e-6 * std::sqrt(double(m) / (m - 1)) / std::sqrt(double(m));
  EXPECT_NEAR(rule.lower(), 2e-6 - half, 1e-15);
  EXPECT_NEAR(rule.upper(), 2e-6 + half, 1e-15);
  EXPECT_EQ(rule.levels(), 3u);
}

// Right-skewed repetitions (one in ten far above the rest): the interval is
// Johnson's, shifted up from mean ± z s / sqrt(M), its ends where the
// modified t (skewness computed here in two passes) is exactly ±z.
TEST(SplitRuleStages, SkewedRepetitionsGiveJohnsonsInterval) {
  SplitRule rule({0.1, 0.95}, 100000);
  feed(rule, 30, 1e-6, 3e-6);
  const std::uint64_t m = rule.planned();
  ASSERT_GE(m, 30u);
  std::vector<double> x;
  for (std::uint64_t i = 0; i < m; ++i)
    x.push_back(i % 10 == 3 ? 2e-5 : 1e-6 * (1 + (i % 7) * 0.1));
  for (double v : x)
    rule.add(v, 2);
  ASSERT_TRUE(rule.decided());
  const double n = static_cast<double>(m);
  double mean = 0, s2 = 0, k3 = 0;
  for (double v : x)
    mean += v / n;
  for (double v : x) {
    s2 += (v - mean) * (v - mean) / (n - 1);
    k3 += std::pow(v - mean, 3) * n / ((n - 1) * (n - 2));
  }
  const double sd = std::sqrt(s2), g = k3 / std::pow(sd, 3), z = gsl_cdf_ugaussian_Pinv(0.975);
  ASSERT_GT(g, 1);
  EXPECT_NEAR(rule.estimate(), mean, 1e-18);
  const double se = sd / std::sqrt(n);
  EXPECT_GT(rule.upper() - mean, z * se) << "the upper end moves up";
  EXPECT_LT(mean - rule.lower(), z * se) << "the lower end moves up too";
  auto modified = [&](double mu) {
    const double t = (mean - mu) / se;
    return t + g / (6 * std::sqrt(n)) + g * t * t / (3 * std::sqrt(n));
  };
  EXPECT_NEAR(modified(rule.lower()), z, 1e-9);
  EXPECT_NEAR(modified(rule.upper()), -z, 1e-9);
}

// The interval holds its own estimate at every confidence: Johnson's
// shift, g / (6 sqrt M) standard errors up, is larger than the half-width
// z s / sqrt(M) at a low confidence, where the interval would lie above
// the mean ("SPLIT 0.2 0.01": estimate 0.05677, interval [0.056908,
// 0.0570011]); the lower end is then the estimate, the upper end Johnson's.
TEST(SplitRuleStages, IntervalHoldsTheEstimateAtEveryConfidence) {
  struct Case {
    double c;
    bool lowerAtEstimate; // Johnson's lower end lies above the mean
  };
  for (const Case &k : {Case{0.01, true}, Case{0.05, true}, Case{0.5, false}, Case{0.95, false}}) {
    SplitRule rule({0.1, k.c}, 100000);
    feed(rule, 30, 1e-6, 3e-6);
    const std::uint64_t m = rule.planned();
    for (std::uint64_t i = 0; i < m; ++i)
      rule.add(i % 10 == 3 ? 2e-5 : 1e-6 * (1 + static_cast<double>(i % 7) * 0.1), 2);
    ASSERT_TRUE(rule.decided()) << k.c;
    EXPECT_LE(rule.lower(), rule.estimate()) << k.c;
    EXPECT_GT(rule.upper(), rule.estimate()) << k.c;
    EXPECT_EQ(rule.lower() == rule.estimate(), k.lowerAtEstimate) << k.c;
  }
}

TEST(SplitRuleStages, SecondStageHasAtLeastThePilotsSize) {
  SplitRule rule({0.5, 0.9}, 1000);
  feed(rule, 30, 1e-3, 1e-3);  // no spread at all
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
  feed(rule, 28, 0, 0);  // two hits: not enough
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
