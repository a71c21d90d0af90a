// Lai: the boundary g(t) on its four ranges and at their borders, the
// decision points of the divergence rule, the tie-breaking coin and its
// seeding, the check order with both messages, and the label.
#include <gtest/gtest.h>

#include "Support.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include <gsl/gsl_rng.h>

#include "Lai.h"
#include "Seed.h"

namespace {

smc::Lai *initialised(const std::string &line) {
  auto *test = new smc::Lai(line);
  test->init();
  return test;
}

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
  smc::Lai *test = initialised("LAI 0.5 0.001");
  for (const auto &c : cases)
    EXPECT_NEAR(test->boundary(c.t), c.g, 1e-12 * c.g) << c.why << " (t = " << c.t << ")";
}

// On the last range g stays positive and falls as t grows.
TEST(Lai, BoundaryPositiveAndFallingBeyondPointEight) {
  smc::Lai *test = initialised("LAI 0.5 0.001");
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
  const struct {
    const char *line;
    unsigned long (*successes)(unsigned long n);
    unsigned long step;
    int status;
    unsigned long samples;
    const char *why;
  } cases[] = {
      {"LAI 0.5 0.001", all, 1, 2, 6, "I = ln 2; bound 0.7341 at 5, 0.5744 at 6"},
      {"LAI 0.5 0.001", none, 1, 1, 6, "mirror image: rejects at 6"},
      {"LAI 0.9 0.000001", none, 1, 1, 6, "I = ln 10; bound 2.4381 at 5, 1.9999 at 6"},
      {"LAI 0.9 0.000001", all, 1, 2, 86, "I = 0.10536; bound 0.10543 at 85, 0.10403 at 86"},
      {"LAI 0.5 0.001", all, 4, 2, 8, "jumps of four: 4 undecided, then 8"},
      {"LAI 0.9 0.000001", all, 5, 2, 90, "jumps of five step over 86"},
      {"LAI 0.5 0.01", all, 1, 2, 3, "sqrt t range: bound 1.0077 at 2, 0.5114 at 3"},
      {"LAI 0.3 0.05", none, 1, 1, 2, "t = 0.1 at the 2nd sample: exp range"},
      {"LAI 0.5 1", all, 1, 2, 1, "t = 1: last range, decides at once"},
      {"LAI 0.3 0.0001", half, 1, 2, 44, "mixed counts: bound 0.08967 at 43, 0.08699 at 44"},
      {"LAI 0.3 0.0001", tenth, 1, 1, 28, "mixed counts: rate 2/28 below theta"},
  };
  for (const auto &c : cases) {
    smc::Lai *test = initialised(c.line);
    feed(*test, c.successes, c.step, 10000);
    EXPECT_EQ(test->status, c.status) << c.line << ": " << c.why;
    EXPECT_EQ(test->samples, c.samples) << c.line << ": " << c.why;
    EXPECT_EQ(test->successes, c.successes(c.samples)) << c.line << ": " << c.why;
  }
}

// An observed rate equal to theta has I = 0, which a positive boundary never
// lets decide, on every range.
TEST(Lai, TieDoesNotDecideWhileTheBoundaryIsPositive) {
  const char *lines[] = {"LAI 0.5 0.001", "LAI 0.5 0.03", "LAI 0.5 0.2", "LAI 0.5 1"};
  for (const char *line : lines) {
    smc::Lai *test = initialised(line);
    for (unsigned long n = 2; n <= 2000; n += 2)
      test->doTest(n, n / 2);
    EXPECT_EQ(test->status, 0) << line;
  }
}

// With an enormous cost g(t) underflows to 0, so a tie meets the rule and the
// coin decides: a draw r <= 0.5 accepts, r > 0.5 rejects. The test's
// generator is re-seeded and compared with a reference Mersenne Twister.
TEST(Lai, CoinBreaksATie) {
  gsl_rng *reference = gsl_rng_alloc(gsl_rng_mt19937);
  bool accepted = false, rejected = false;
  for (unsigned long seed = 1; seed <= 20; ++seed) {
    smc::Lai *test = initialised("LAI 0.5 1e100");
    ASSERT_EQ(test->boundary(2e100), 0.0);
    gsl_rng_set(test->rng, seed);
    gsl_rng_set(reference, seed);
    const int expected = gsl_rng_uniform(reference) <= 0.5 ? 2 : 1;
    test->doTest(2, 1);
    EXPECT_EQ(test->status, expected) << "seed " << seed;
    EXPECT_EQ(test->samples, 2u);
    accepted = accepted || expected == 2;
    rejected = rejected || expected == 1;
  }
  EXPECT_TRUE(accepted && rejected) << "both sides of the coin should have come up";
  gsl_rng_free(reference);
}

// The coin is a Mersenne Twister seeded with rand() right after srand(x),
// x the run's base seed (SMC_SEED, or the clock mixed with the process id).
TEST(Lai, SeedsItsCoinFromTheRunSeed) {
  smc::Lai *test = initialised("LAI 0.5 0.001");
  std::srand(smc::runSeed());
  gsl_rng *reference = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(reference, static_cast<unsigned long>(std::rand()));
  EXPECT_EQ(gsl_rng_get(test->rng), gsl_rng_get(reference));
  EXPECT_EQ(test->pi, 3.141592653589793);
  gsl_rng_free(reference);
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
    EXPECT_EXIT(initialised(c.line), ::testing::ExitedWithCode(1), refusal(c.line, c.message))
        << c.why;
}

TEST(Lai, LabelAndResultLine) {
  smc::Lai *test = initialised(" lai 0.50 1e-3 more");
  EXPECT_EQ(test->spec, "lai 0.5 0.001");
  feed(*test, all, 1, 100);
  ASSERT_NE(test->status, 0);
  EXPECT_EQ(resultLine(*test),
            "lai 0.5 0.001: Accept Null hypothesis, successes = 6, samples = 6\n");
}

} // namespace
