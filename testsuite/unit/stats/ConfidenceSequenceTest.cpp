// ConfidenceSequence: the interval ends against an independent evaluation of
// the mixture martingale, the closed form for runs without a success, the
// running intersection, the skipped solves against solving both ends, the
// stopping rule, the CS line's result and its parameter checks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ConfidenceSequence.h"
#include "Support.h"

namespace {

using smc::ConfidenceSequence;
using smc::Interval;
using smc::MixtureSequence;

// log M_n(p) for the Jeffreys prior, written out with std::lgamma, apart
// from the GSL routines that the class uses: B(1/2, 1/2) = pi.
double referenceLogMixture(double n, double x, double p) {
  const double logBeta = std::lgamma(x + 0.5) + std::lgamma(n - x + 0.5) - std::lgamma(n + 1);
  const double success = x > 0 ? x * std::log(p) : 0.0;
  const double failure = n > x ? (n - x) * std::log(1 - p) : 0.0;
  return logBeta - std::log(M_PI) - success - failure;
}

// At each end that is not 0 or 1, log M_n equals ln(1/(1 - c)) up to the
// change that one unit in the last place of the end makes (near 1 the
// doubles are too coarse for the end of a run of 1e9 samples), and never
// lies below it: the ends are rounded outward. Moving the end inward by a
// factor exp(eps) of its distance to 0 (for hi: of 1 - hi), with eps a
// thousandth of the log-distance to x/n (at least one unit in the last
// place), lands inside the set; the same step outward lands outside. The evaluation tolerance grows
// with n, for which terms of size n cancel to a few units.
TEST(ConfidenceSequence, EndsSolveTheMixtureEquation) {
  const struct {
    unsigned long n, x;
    double c;
    const char *why;
  } cases[] = {
      {1, 1, 0.95, "one sample: only the lower end is interior"},
      {10, 3, 0.95, "small counts"},
      {600, 300, 0.95, "p-hat = 1/2 at CHB's sample size"},
      {600, 6, 0.99, "near 0"},
      {1000, 999, 0.9, "near 1"},
      {50, 0, 0.95, "no success: the lower end is 0"},
      {50, 50, 0.5, "all successes: the upper end is 1"},
      {1000000000UL, 1, 0.95, "one success in 1e9 samples: the lower end near 5e-16"},
      {1000000000UL, 333333333UL, 0.99, "1e9 samples: width of order 1e-4"},
      {1000000000UL, 999999999UL, 0.95, "1e9 samples, one failure: hi a few ulps below 1"},
  };
  for (const auto &k : cases) {
    MixtureSequence cs(0.01, k.c);
    const Interval in = cs.mixtureInterval(k.n, k.x);
    const double n = static_cast<double>(k.n), x = static_cast<double>(k.x), phat = x / n;
    const double bound = -std::log1p(-k.c);
    const double tolerance = 1e-12 * std::max(1.0, n);
    auto logM = [&](double p) { return referenceLogMixture(n, x, p); };
    ASSERT_LE(in.lower, phat) << k.why;
    ASSERT_GE(in.upper, phat) << k.why;
    if (k.x == 0) {
      EXPECT_EQ(in.lower, 0) << k.why;
    } else {
      const double ulp = std::fabs(logM(in.lower) - logM(std::nextafter(in.lower, 1.0)));
      EXPECT_GE(logM(in.lower), bound - tolerance) << k.why;
      EXPECT_LE(logM(in.lower), bound + tolerance + ulp) << k.why;
      const double eps = 1e-3 * std::log(phat / in.lower);
      EXPECT_LT(logM(std::max(in.lower * std::exp(eps), std::nextafter(in.lower, 1.0))), bound)
          << k.why;
      EXPECT_GT(logM(in.lower * std::exp(-eps)), bound) << k.why;
    }
    if (k.x == k.n) {
      EXPECT_EQ(in.upper, 1) << k.why;
    } else {
      const double ulp = std::fabs(logM(in.upper) - logM(std::nextafter(in.upper, 0.0)));
      EXPECT_GE(logM(in.upper), bound - tolerance) << k.why;
      EXPECT_LE(logM(in.upper), bound + tolerance + ulp) << k.why;
      const double q = 1 - in.upper, eps = 1e-3 * std::log((1 - phat) / q);
      EXPECT_LT(logM(std::min(1 - q * std::exp(eps), std::nextafter(in.upper, 0.0))), bound)
          << k.why;
      EXPECT_GT(logM(1 - q * std::exp(-eps)), bound) << k.why;
    }
    EXPECT_NEAR(MixtureSequence::logMixture(k.n, k.x, phat, 0.5, 0.5), logM(phat), tolerance)
        << k.why;
  }
}

// Without a success, M_n(p) = B(1/2, n + 1/2) / (pi (1 - p)^n), so
// hi_n = 1 - exp((ln B(1/2, n + 1/2) - ln pi - ln(1/(1 - c))) / n), which
// falls with n; the rule stops at the first n with hi_n <= 2 delta. For
// delta 0.05 and c 0.95 that is n = 53 (hi_52 = 0.10117, hi_53 = 0.09952).
TEST(ConfidenceSequence, RunsWithoutSuccessFollowTheClosedForm) {
  const struct {
    double delta, c;
    bool mirrored;
  } cases[] = {{0.05, 0.95, false}, {0.05, 0.95, true}, {0.01, 0.99, false}, {0.2, 0.5, true}};
  for (const auto &k : cases) {
    MixtureSequence cs(k.delta, k.c);
    const double bound = -std::log1p(-k.c);
    unsigned long expected = 0;
    for (unsigned long n = 1; expected == 0; ++n) {
      const double nd = static_cast<double>(n);
      const double logB = std::lgamma(0.5) + std::lgamma(nd + 0.5) - std::lgamma(nd + 1);
      const double hi = -std::expm1((logB - std::log(M_PI) - bound) / nd);
      if (hi <= 2 * k.delta)
        expected = n;
      const Interval in = cs.mixtureInterval(n, k.mirrored ? n : 0);
      EXPECT_NEAR(k.mirrored ? 1 - in.lower : in.upper, hi, 1e-12) << n;
    }
    unsigned long n = 1;
    for (; !cs.update(n, k.mirrored ? n : 0); ++n)
      ASSERT_LT(n, 100000u);
    EXPECT_EQ(n, expected) << k.delta << " " << k.c << (k.mirrored ? " all successes" : "");
    EXPECT_LE(cs.hi() - cs.lo(), 2 * k.delta);
    EXPECT_EQ(k.mirrored ? cs.hi() : cs.lo(), k.mirrored ? 1.0 : 0.0);
  }
}

// Deterministic paths whose success fraction stays at p cannot push p out:
// the running interval holds p at every call, shrinks monotonically, and
// the rule stops with the estimate within delta of p, for counts that grow
// by one and by jumps.
TEST(ConfidenceSequence, StaysAroundAFixedFraction) {
  const struct {
    double p;
    unsigned long step;
  } cases[] = {{1.0 / 3, 1}, {0.5, 1}, {0.05, 1}, {0.9, 7}, {0.5, 64}};
  for (const auto &k : cases) {
    MixtureSequence cs(0.05, 0.95);
    double lastLo = 0, lastHi = 1;
    bool decided = false;
    for (unsigned long n = k.step; !decided; n += k.step) {
      const auto x = static_cast<unsigned long>(std::floor(k.p * static_cast<double>(n)));
      decided = cs.update(n, x);
      EXPECT_LE(cs.lo(), k.p) << n;
      EXPECT_GE(cs.hi(), k.p) << n;
      EXPECT_GE(cs.lo(), lastLo) << n;
      EXPECT_LE(cs.hi(), lastHi) << n;
      lastLo = cs.lo();
      lastHi = cs.hi();
      ASSERT_LT(n, 100000u);
    }
    EXPECT_LE(std::fabs(cs.estimate() - k.p), 0.05) << k.p;
    EXPECT_DOUBLE_EQ(cs.estimate(), 0.5 * (cs.lo() + cs.hi()));
  }
}

// The running interval is the intersection of the sets seen so far: after
// ten successes a run of failures pulls the lower end of C_n down, but the
// running lower end stays at its maximum. On a random path the running ends
// equal the maximum and minimum of the ends of every C_n seen.
TEST(ConfidenceSequence, KeepsTheRunningIntersection) {
  MixtureSequence cs(0.01, 0.95);
  for (unsigned long n = 1; n <= 10; ++n)
    cs.update(n, n);
  const double afterSuccesses = cs.lo();
  cs.update(11, 10);
  EXPECT_LT(cs.mixtureInterval(11, 10).lower, afterSuccesses);
  EXPECT_EQ(cs.lo(), afterSuccesses);

  std::mt19937_64 gen(7);
  MixtureSequence path(0.01, 0.9);
  double maxLo = 0, minHi = 1;
  unsigned long x = 0;
  for (unsigned long n = 1; n <= 2000 && !path.decided(); ++n) {
    x += gen() % 10 < 3;
    const Interval in = path.mixtureInterval(n, x);
    maxLo = std::max(maxLo, in.lower);
    minHi = std::min(minHi, in.upper);
    path.update(n, x);
    ASSERT_EQ(path.lo(), maxLo) << n;
    ASSERT_EQ(path.hi(), minHi) << n;
  }
}

// The stopping rule on given intervals: width exactly 2 delta decides, one
// unit in the last place more does not; after an empty intersection the
// rule starts again from the current interval; a decided rule ignores later
// calls.
TEST(ConfidenceSequence, StopsAtWidthTwoDelta) {
  MixtureSequence wide(0.0625, 0.9);
  EXPECT_FALSE(wide.advance({0.25, std::nextafter(0.375, 1.0)}));
  MixtureSequence exact(0.0625, 0.9);
  EXPECT_TRUE(exact.advance({0.25, 0.375}));
  EXPECT_EQ(exact.estimate(), 0.3125);
  EXPECT_TRUE(exact.update(10, 0));
  EXPECT_EQ(exact.lo(), 0.25);
  EXPECT_EQ(exact.hi(), 0.375);

  MixtureSequence crossed(0.01, 0.9);
  EXPECT_FALSE(crossed.advance({0.1, 0.2}));
  EXPECT_FALSE(crossed.advance({0.3, 0.4}));
  EXPECT_EQ(crossed.lo(), 0.3);
  EXPECT_EQ(crossed.hi(), 0.4);
  EXPECT_FALSE(crossed.advance({0.25, 0.35}));
  EXPECT_EQ(crossed.lo(), 0.3);
  EXPECT_EQ(crossed.hi(), 0.35);
}

TEST(ConfidenceSequence, StartsAsTheUnitInterval) {
  MixtureSequence cs(0.1, 0.9);
  EXPECT_FALSE(cs.decided());
  EXPECT_EQ(cs.lo(), 0);
  EXPECT_EQ(cs.hi(), 1);
  EXPECT_DOUBLE_EQ(cs.logBound(), std::log(10.0));
}

// On random paths, with counts by one and by jumps (as smcrun_par feeds
// them), the update that skips the solve of an end inside C_n keeps exactly
// the running interval, decision and sample of the rule that solves both
// ends on every call.
TEST(ConfidenceSequence, SkippedSolvesChangeNothing) {
  const struct {
    double delta, c, p;
    unsigned long step;
  } cases[] = {{0.05, 0.95, 0.5, 1}, {0.05, 0.95, 0.03, 1}, {0.02, 0.99, 0.8, 1},
               {0.1, 0.5, 0.3, 1},   {0.05, 0.95, 0.5, 13}, {0.01, 0.9, 0.97, 5}};
  std::mt19937_64 gen(11);
  for (const auto &k : cases)
    for (int run = 0; run < 20; ++run) {
      MixtureSequence fast(k.delta, k.c), full(k.delta, k.c);
      unsigned long n = 0, x = 0;
      bool decided = false;
      while (!decided) {
        for (unsigned long i = 0; i < k.step; ++i, ++n)
          x += static_cast<double>(gen() >> 11) * 0x1.0p-53 < k.p;
        decided = fast.update(n, x);
        ASSERT_EQ(full.advance(full.mixtureInterval(n, x)), decided) << n;
        ASSERT_EQ(fast.lo(), full.lo()) << k.p << " " << n;
        ASSERT_EQ(fast.hi(), full.hi()) << k.p << " " << n;
      }
    }
}

// The CS test skips the calls whose bound shows that neither running end
// could move, and solves an end only where it is within 1e-12 of the size
// of its terms from the threshold (follow). On a table of parameters and
// random paths (p near 0, at 1/2, near 1, p that changes on the way, counts
// by one and in jumps), the running interval after every call must equal,
// to the bit, that of both ends solved on every call (the first 20000
// calls of each run, where the ends move most) and that of update (runs to
// n of 10^5); a sequence that is not looked at until the end, whose moved
// ends stay brackets, must decide at every call as update does and end with
// its interval; and most calls of the table must be skipped.
TEST(ConfidenceSequence, SkippedCallsChangeNothing) {
  const struct {
    double delta, c, p, later;
    unsigned long switchAt, maxJump;
  } cases[] = {
      {0.005, 0.95, 0.5, 0.5, 0, 1},   {0.003, 0.99, 0.92, 0.92, 0, 1},
      {0.002, 0.9, 0.03, 0.03, 0, 1},  {0.003, 0.95, 0.997, 0.997, 0, 1},
      {0.01, 0.95, 0.3, 0.7, 2000, 1}, {0.005, 0.95, 0.5, 0.1, 20000, 9},
      {0.05, 0.95, 0.0, 0.0, 0, 1},    {0.05, 0.95, 1.0, 1.0, 0, 1},
      {0.02, 0.9, 0.0, 0.5, 300, 1},   {0.0005, 0.99, 0.0005, 0.0005, 0, 1},
  };
  unsigned long seed = 100;
  unsigned long calls = 0, evaluations = 0;
  for (const auto &k : cases) {
    for (int run = 0; run < 3; ++run) {
      auto test = built<ConfidenceSequence>("CS " + exact(k.delta) + " " + exact(k.c));
      // Looking at the interval solves the ends kept as brackets, so a
      // second sequence is only asked for its decision until the end.
      MixtureSequence plain(k.delta, k.c), full(k.delta, k.c), blind(k.delta, k.c);
      CountPath path(seed++, k.p, k.later, k.switchAt, k.maxJump);
      unsigned long n = 0, x = 0, call = 0;
      bool decided = false;
      while (!decided && n < 100000) {
        path.next(n, x);
        ++calls;
        decided = plain.update(n, x);
        ASSERT_EQ(test->update(n, x) != smc::Verdict::Undecided, decided) << n;
        ASSERT_EQ(blind.follow(n, x), decided) << k.p << " " << n;
        ASSERT_EQ(test->sequence().lo(), plain.lo()) << k.p << " " << n;
        ASSERT_EQ(test->sequence().hi(), plain.hi()) << k.p << " " << n;
        if (++call <= 20000) {
          ASSERT_EQ(full.advance(full.mixtureInterval(n, x)), decided) << n;
          ASSERT_EQ(test->sequence().lo(), full.lo()) << k.p << " " << n;
          ASSERT_EQ(test->sequence().hi(), full.hi()) << k.p << " " << n;
        }
      }
      EXPECT_EQ(blind.lo(), plain.lo()) << k.p << " " << n;
      EXPECT_EQ(blind.hi(), plain.hi()) << k.p << " " << n;
      if (decided) {
        EXPECT_EQ(test->samples(), n);
        EXPECT_EQ(*test->result().estimate, plain.estimate());
      }
      evaluations += blind.evaluations();
    }
  }
  // Most calls of the table are skipped.
  EXPECT_LT(evaluations * 4, calls);
}

// The CS line: built through the registry, it decides on a run of failures
// where the closed form above says (n = 53 for 0.05 0.95), writes the
// interval on its result line, forgets its running interval on reset, and
// the registry refuses bad parameters in order, each with its message.
TEST(ConfidenceSequence, RegistryLineResultAndReset) {
  auto cs = built<ConfidenceSequence>("cs 0.05 0.95");
  feed(*cs, none, 1, 1000);
  ASSERT_EQ(cs->verdict(), smc::Verdict::EstimateReady);
  EXPECT_EQ(cs->samples(), 53u);
  const smc::Result result = cs->result();
  ASSERT_TRUE(result.interval && result.estimate);
  EXPECT_EQ(result.interval->lower, 0);
  EXPECT_EQ(*result.estimate, 0.5 * result.interval->upper);
  std::ostringstream expected;
  expected << "cs 0.05 0.95: estimate = " << *result.estimate
           << ", successes = 0, samples = 53, interval = [0, " << result.interval->upper << "]\n";
  EXPECT_EQ(resultLine(*cs), expected.str());
  // After ten successes the running lower end is far above 0: a reset must
  // drop it, or a run of failures could never bring the interval down.
  cs->reset();
  feed(*cs, all, 1, 10);
  cs->reset();
  feed(*cs, none, 1, 1000);
  EXPECT_EQ(cs->samples(), 53u);
  EXPECT_EQ(cs->result().interval->lower, 0);
}

TEST(ConfidenceSequence, RefusesBadParametersInOrder) {
  const std::string delta = " : must have 0 < delta < 0.5", c = " : must have 0 < c < 1";
  const struct {
    const char *line;
    std::string message;
  } cases[] = {
      {"CS 0.05 0.95", ""}, {"CS 0.4999 1e-9", ""}, {"CS 1e-6 0.999999", ""},
      {"CS 0 0.95", delta}, {"CS 0.5 0.95", delta}, {"CS -0.1 0.95", delta},
      {"CS x 0.95", delta}, {"CS 0.7 -1", delta},   {"CS 0.05 0", c},
      {"CS 0.05 1", c},     {"CS 0.05 1.5", c},     {"CS 0.05", c},
  };
  for (const auto &k : cases)
    EXPECT_EQ(refusal(k.line), k.message.empty() ? "" : k.line + k.message) << k.line;
}

} // namespace
