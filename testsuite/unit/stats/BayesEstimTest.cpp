// BayesEstim: the decision points of the posterior-mass rule with its
// interval moved at 0 and 1, the estimate as posterior mean, the mass equal
// to c, the check order with every message, and the result line.
#include <gtest/gtest.h>

#include "Support.h"

#include <string>

#include <gsl/gsl_cdf.h>

#include "BayesEstim.h"

namespace {

unsigned long third(unsigned long n) { return n / 3; }

// Decision points. The uniform-prior rows are the closed form
// 1 - 0.8^(n+1) for the interval moved against 1 (or 0). The other rows were
// found by evaluating the posterior mass exactly in rational arithmetic
// (Python fractions; for integer shapes a, b the beta distribution function
// at t is the binomial tail P(Bin(a + b - 1, t) >= a)) at every count; the
// masses on both sides of the decision are given.
TEST(BayesEstim, DecidesAtTheReferenceSamples) {
  const struct {
    const char *line;
    unsigned long (*successes)(unsigned long n);
    unsigned long step;
    unsigned long samples;
    double estimate;
    const char *why;
  } cases[] = {
      {"BEST 0.1 0.9 1 1", all, 1, 10, 11.0 / 12, "[0.8, 1]: mass 0.8926 at 9, 0.9141 at 10"},
      {"BEST 0.1 0.9 1 1", none, 1, 10, 1.0 / 12, "[0, 0.2]: the mirror image"},
      {"BEST 0.1 0.9 2 3", third, 1, 55, 20.0 / 60, "centred: 0.8988 at 54, 0.9031 at 55"},
      {"BEST 0.05 0.95 2 3", third, 1, 335, 113.0 / 340, "0.94974 at 334, 0.95025 at 335"},
      {"BEST 0.1 0.9 2 3", third, 7, 56, 20.0 / 61, "jumps of seven: 0.8847 at 49"},
      {"BEST 0.1 0.9 1 1", all, 25, 25, 26.0 / 27, "a first call far past the point"},
  };
  for (const auto &c : cases) {
    auto test = built<smc::BayesEstim>(c.line);
    feed(*test, c.successes, c.step, 2000);
    EXPECT_EQ(test->verdict(), smc::Verdict::EstimateReady) << c.why;
    EXPECT_EQ(test->samples(), c.samples) << c.why;
    EXPECT_EQ(test->successes(), c.successes(c.samples)) << c.why;
    EXPECT_DOUBLE_EQ(test->estimate, c.estimate) << c.why;
  }
}

// A mass exactly equal to c decides. c is set to the mass as the library
// computes it after ten successes, over the interval [1 - 2 delta, 1].
TEST(BayesEstim, MassEqualToCoverageDecides) {
  const double mass = gsl_cdf_beta_P(1, 11, 1) - gsl_cdf_beta_P(1 - 2 * 0.1, 11, 1);
  auto test = built<smc::BayesEstim>("BEST 0.1 " + exact(mass) + " 1 1");
  ASSERT_EQ(test->c, mass);
  test->update(9, 9);
  EXPECT_EQ(test->verdict(), smc::Verdict::Undecided);
  test->update(10, 10);
  EXPECT_EQ(test->verdict(), smc::Verdict::EstimateReady);
  EXPECT_EQ(test->samples(), 10u);
}

TEST(BayesEstim, RefusesBadParametersInOrder) {
  const struct {
    const char *line;
    const char *message;
    const char *why;
  } cases[] = {
      {"BEST 0.5 0.9 1 1", " : must have 0 < delta < 0.5", "0.5 itself is refused"},
      {"BEST 0 0.9 1 1", " : must have 0 < delta < 0.5", "delta = 0"},
      {"BEST 0.7 0 0 0", " : must have 0 < delta < 0.5", "all bad: only the delta message"},
      {"BEST 0.1 0 0 0", " : must have c > 0", "good delta: only the c message"},
      {"BEST 0.1 -1 1 1", " : must have c > 0", "negative c"},
      {"BEST 0.1 1 1 1", " : must have c < 1", "c = 1 could end only by rounding"},
      {"BEST 0.1 1.5 0 0", " : must have c < 1", "c > 1, before the prior"},
      {"BEST 0.1 0.9 0 1", " : must have alpha, beta > 0", "alpha = 0"},
      {"BEST 0.1 0.9 1 -1", " : must have alpha, beta > 0", "beta negative, same message"},
      {"BEST 0.1 0.9 1", " : must have alpha, beta > 0", "a missing beta stays 0"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(refusal(c.line), std::string(c.line) + c.message)
        << c.why;
}

// The line ends after the sample count: no C-H bound tail.
TEST(BayesEstim, LabelAndResultLine) {
  const struct {
    const char *line;
    unsigned long (*successes)(unsigned long n);
    const char *printed;
  } cases[] = {
      {"BEST 0.1 0.9 1 1", all,
       "BEST 0.1 0.9 1 1: estimate = 0.916667, successes = 10, samples = 10\n"},
      {" best 0.10 0.90 1.0 1 extra", none,
       "best 0.1 0.9 1 1: estimate = 0.0833333, successes = 0, samples = 10\n"},
  };
  for (const auto &c : cases) {
    auto test = built<smc::BayesEstim>(c.line);
    feed(*test, c.successes, 1, 100);
    ASSERT_NE(test->verdict(), smc::Verdict::Undecided) << c.line;
    EXPECT_EQ(resultLine(*test), c.printed);
  }
}

// The rule skips the calls inside a box whose mass bound lies below c. On a
// table of lines (centred and moved intervals, uniform and lopsided priors,
// c near 1 and far from it) and random paths (fixed p, p that changes on
// the way, counts by one and in jumps), it must stop at the same call as
// the mass evaluated on every call, with the same estimate and interval to
// the bit; and most calls of the table must be skipped.
TEST(BayesEstim, SkippedCallsChangeNothing) {
  const struct {
    const char *line;
    double p, later;
    unsigned long switchAt, maxJump;
  } cases[] = {
      {"BEST 0.01 0.95 1 1", 0.5, 0.5, 0, 1},     {"BEST 0.01 0.99 1 1", 0.92, 0.92, 0, 1},
      {"BEST 0.005 0.9 2 3", 0.3, 0.7, 3000, 1},  {"BEST 0.02 0.95 0.5 0.5", 0.02, 0.02, 0, 1},
      {"BEST 0.01 0.95 1 1", 0.995, 0.995, 0, 1}, {"BEST 0.05 0.95 1 1", 0.0, 0.0, 0, 1},
      {"BEST 0.05 0.95 1 1", 1.0, 1.0, 0, 1},     {"BEST 0.1 0.9 5 1", 0.001, 0.001, 0, 1},
      {"BEST 0.01 0.95 1 1", 0.5, 0.9, 500, 17},  {"BEST 0.003 0.8 1 1", 0.2, 0.2, 0, 40},
  };
  unsigned long seed = 1;
  unsigned long calls = 0, evaluations = 0;
  for (const auto &k : cases) {
    for (int run = 0; run < 6; ++run) {
      auto test = built<smc::BayesEstim>(k.line);
      CountPath path(seed++, k.p, k.later, k.switchAt, k.maxJump);
      unsigned long n = 0, x = 0;
      smc::Interval plainInterval{0, 0};
      bool plainDecided = false;
      while (!plainDecided) {
        path.next(n, x);
        ++calls;
        plainDecided = smc::BayesEstim::posteriorMass(n, x, test->delta, test->alpha, test->beta,
                                                      plainInterval) >= test->c;
        const bool decided = test->update(n, x) != smc::Verdict::Undecided;
        ASSERT_EQ(decided, plainDecided) << k.line << " p " << k.p << " n " << n;
      }
      EXPECT_EQ(test->samples(), n);
      EXPECT_EQ(test->successes(), x);
      EXPECT_EQ(test->estimate, (static_cast<double>(x) + test->alpha) /
                                    (static_cast<double>(n) + test->alpha + test->beta));
      EXPECT_EQ(test->interval.lower, plainInterval.lower);
      EXPECT_EQ(test->interval.upper, plainInterval.upper);
      evaluations += test->evaluations();
    }
  }
  // Most calls of the table are skipped.
  EXPECT_LT(evaluations * 4, calls);
}

// A reset forgets the box: a path that was far from deciding must not
// leave a box that covers the counts of the next run.
TEST(BayesEstim, ResetForgetsTheBox) {
  auto test = built<smc::BayesEstim>("BEST 0.1 0.9 1 1");
  for (unsigned long n = 1; n <= 4; ++n)
    test->update(n, n / 2);
  test->reset();
  feed(*test, all, 1, 100);
  EXPECT_EQ(test->samples(), 10u);
}

} // namespace
