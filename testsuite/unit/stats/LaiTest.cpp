// Lai: the boundary g(t) on its four ranges and at their borders, the
// decision points of the divergence rule, the tie-breaking coin and its
// seeding, the check order with both messages, and the label.
#include <gtest/gtest.h>

#include "Support.h"

#include <cmath>
#include <string>

#include <gsl/gsl_rng.h>

#include "Lai.h"

namespace {

// Reference values from an independent evaluation of the four formulas in
// Python (math module, double precision); relative tolerance 1e-12. Each
// range is closed below: the value at a border comes from the upper formula,
// the value one double below it from the lower one.
TEST(Lai, BoundaryMatchesReferenceValues) {
  const struct {
    double t, g;
    const char *why;
  } cases[] = {
      {0.001, 5.704179792816685, "inside the lowest range"},
      {std::nextafter(0.01, 0.0), 2.8250321919580808, "just below 0.01: Lai's formula"},
      {0.01, 2.88, "0.01 itself: (0.39 - 0.15)^2 / 0.02"},
      {std::nextafter(0.1, 0.0), 0.58675675688015, "just below 0.1: the sqrt t form"},
      {0.1, 0.589451940872302, "0.1 itself: exp(-2.138) / 0.2"},
      {std::nextafter(0.8, 0.0), 0.02804335343597377, "just below 0.8: the exp form"},
      {0.8, 0.028043353435973764, "0.8 itself: u^4/32 - k u^6, continuous"},
      {1.0, 0.018601396843119906, "1/32 - k"},
      {100.0, 3.124873513968431e-10, "far out: positive, still falling"},
  };
  auto test = built<smc::Lai>("LAI 0.5 0.001");
  for (const auto &c : cases)
    EXPECT_NEAR(test->boundary(c.t), c.g, 1e-12 * c.g) << c.why << " (t = " << c.t << ")";
}

// On the last range g stays positive and falls as t grows.
TEST(Lai, BoundaryPositiveAndFallingBeyondPointEight) {
  auto test = built<smc::Lai>("LAI 0.5 0.001");
  double previous = test->boundary(0.8);
  for (double t = 0.81; t < 1000; t *= 1.1) {
    const double g = test->boundary(t);
    EXPECT_GT(g, 0) << "t = " << t;
    EXPECT_LT(g, previous) << "t = " << t;
    previous = g;
  }
}

// Decision points: the worked examples, and further rows found by running
// the rule independently in Python (double precision) at every count,
// giving n I and g(t) on both sides of the decision.
TEST(Lai, DecidesAtTheReferenceSamples) {
  const DecisionRow cases[] = {
      {"LAI 0.5 0.001", all, 1, smc::Verdict::Accept, 6, "I = ln 2; bound 0.7341 at 5, 0.5744 at 6"},
      {"LAI 0.5 0.001", none, 1, smc::Verdict::Reject, 6, "mirror image: rejects at 6"},
      {"LAI 0.9 0.000001", none, 1, smc::Verdict::Reject, 6, "I = ln 10; bound 2.4381 at 5, 1.9999 at 6"},
      {"LAI 0.9 0.000001", all, 1, smc::Verdict::Accept, 86, "I = 0.10536; bound 0.10543 at 85, 0.10403 at 86"},
      {"LAI 0.5 0.001", all, 4, smc::Verdict::Accept, 8, "jumps of four: 4 undecided, then 8"},
      {"LAI 0.9 0.000001", all, 5, smc::Verdict::Accept, 90, "jumps of five step over 86"},
      {"LAI 0.5 0.01", all, 1, smc::Verdict::Accept, 3, "sqrt t range: bound 1.0077 at 2, 0.5114 at 3"},
      {"LAI 0.3 0.05", none, 1, smc::Verdict::Reject, 2, "t = 0.1 at the 2nd sample: exp range"},
      {"LAI 0.5 1", all, 1, smc::Verdict::Accept, 1, "t = 1: last range, decides at once"},
      {"LAI 0.3 0.0001", half, 1, smc::Verdict::Accept, 44, "mixed counts: bound 0.08967 at 43, 0.08699 at 44"},
      {"LAI 0.3 0.0001", tenth, 1, smc::Verdict::Reject, 28, "mixed counts: rate 2/28 below theta"},
  };
  expectDecisions<smc::Lai>(cases, 10000);
}

// An observed rate equal to theta has I = 0, which a positive boundary never
// lets decide, on every range.
TEST(Lai, TieDoesNotDecideWhileTheBoundaryIsPositive) {
  const char *lines[] = {"LAI 0.5 0.001", "LAI 0.5 0.03", "LAI 0.5 0.2", "LAI 0.5 1"};
  for (const char *line : lines) {
    auto test = built<smc::Lai>(line);
    for (unsigned long n = 2; n <= 2000; n += 2)
      test->update(n, n / 2);
    EXPECT_EQ(test->verdict(), smc::Verdict::Undecided) << line;
  }
}

// With an enormous cost g(t) underflows to 0, so a tie meets the rule and the
// coin decides: a draw r <= 0.5 accepts, r > 0.5 rejects. The test's
// generator is re-seeded and compared with a reference Mersenne Twister.
TEST(Lai, CoinBreaksATie) {
  gsl_rng *reference = gsl_rng_alloc(gsl_rng_mt19937);
  bool accepted = false, rejected = false;
  for (unsigned long seed = 1; seed <= 20; ++seed) {
    auto test = built<smc::Lai>("LAI 0.5 1e100");
    ASSERT_EQ(test->boundary(2e100), 0.0);
    gsl_rng_set(test->rng, seed);
    gsl_rng_set(reference, seed);
    const smc::Verdict expected =
        gsl_rng_uniform(reference) <= 0.5 ? smc::Verdict::Accept : smc::Verdict::Reject;
    test->update(2, 1);
    EXPECT_EQ(test->verdict(), expected) << "seed " << seed;
    EXPECT_EQ(test->samples(), 2u);
    accepted = accepted || expected == smc::Verdict::Accept;
    rejected = rejected || expected == smc::Verdict::Reject;
  }
  EXPECT_TRUE(accepted && rejected) << "both sides of the coin should have come up";
  gsl_rng_free(reference);
}

// The coin is a Mersenne Twister seeded with one value from the seed source
// that the test is built with, called exactly once.
TEST(Lai, SeedsItsCoinFromTheSeedSource) {
  for (unsigned long seed : {1ul, 4357ul, 2147483647ul}) {
    int calls = 0;
    const smc::Built b = smc::buildTest(*smc::findRow("LAI"), "LAI 0.5 0.001", [&] {
      ++calls;
      return seed;
    });
    auto *test = dynamic_cast<smc::Lai *>(b.test.get());
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(calls, 1);
    gsl_rng *reference = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(reference, seed);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(gsl_rng_get(test->rng), gsl_rng_get(reference)) << "seed " << seed;
    gsl_rng_free(reference);
  }
}

// A subnormal cost makes 1/t overflow, so g(t) is infinite and nothing
// decides; but t grows with n, and from t >= 1/DBL_MAX on g is finite
// (about 711.8) and the rule decides at once. So every positive cost can
// decide: LAI 0.5 1e-320 does so after about 5.6e11 samples.
TEST(Lai, SubnormalCostDecidesOnceOneOverTIsFinite) {
  auto test = built<smc::Lai>("LAI 0.5 1e-320");
  const unsigned long before = 500000000000ul, after = 600000000000ul;
  EXPECT_TRUE(std::isinf(smc::Lai::boundary(static_cast<double>(before) * 1e-320)));
  EXPECT_TRUE(std::isfinite(smc::Lai::boundary(static_cast<double>(after) * 1e-320)));
  test->update(before, before);
  EXPECT_EQ(test->verdict(), smc::Verdict::Undecided);
  test->update(after, after);
  EXPECT_EQ(test->verdict(), smc::Verdict::Accept);
  auto rejecting = built<smc::Lai>("LAI 0.5 1e-320");
  rejecting->update(after, 0);
  EXPECT_EQ(rejecting->verdict(), smc::Verdict::Reject);
}

TEST(Lai, RefusesBadParametersInOrder) {
  const struct {
    const char *line;
    const char *message;
    const char *why;
  } cases[] = {
      {"LAI 1 0", " : must have 0 < theta < 1", "theta first; cost not looked at"},
      {"LAI 0 1", " : must have 0 < theta < 1", "theta = 0"},
      {"LAI 0.5 0", " : must have cost > 0", "cost = 0"},
      {"LAI 0.5 -1", " : must have cost > 0", "negative cost"},
      {"LAI 0.5", " : must have cost > 0", "a missing cost stays 0"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(refusal(c.line), std::string(c.line) + c.message)
        << c.why;
}

TEST(Lai, LabelAndResultLine) {
  auto test = built<smc::Lai>(" lai 0.50 1e-3 more");
  EXPECT_EQ(test->label(), "lai 0.5 0.001");
  feed(*test, all, 1, 100);
  ASSERT_NE(test->verdict(), smc::Verdict::Undecided);
  EXPECT_EQ(resultLine(*test),
            "lai 0.5 0.001: Accept Null hypothesis, successes = 6, samples = 6\n");
}

} // namespace
