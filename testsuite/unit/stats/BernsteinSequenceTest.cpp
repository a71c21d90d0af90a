// BernsteinSequence and DifferenceSequence: reference intervals computed
// independently (plain Python floats, the formulas of the header), and the
// relations every run must keep: the reported interval is nested, shrinks,
// lies inside the raw interval's bounds and [0, 1], and the raw interval is
// centred on the weighted mean.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "BernsteinSequence.h"

namespace smc {
namespace {

// A repeating pattern of pairs (a, b): D = b - a is 1, 0, 0, 1, -1, 1, 0, 0.
const std::pair<bool, bool> pattern[] = {{0, 1}, {1, 1}, {0, 0}, {0, 1},
                                         {1, 0}, {0, 1}, {1, 1}, {0, 0}};

TEST(BernsteinSequence, ReferenceIntervals) {
  struct Row {
    std::uint64_t n;
    double rawLower, rawUpper, lower, upper; // raw in [0, 1]; lower/upper of B - A
  };
  // Small n: the raw interval is far wider than [0, 1], so the difference's
  // interval is all of [-1, 1]; later it narrows around the pattern's mean
  // difference 2/8 = 0.25.
  const Row rows[] = {
      {1, -6.474332498507843, 8.474332498507843, -1, 1},
      {2, -2.9992379480389184, 4.499237948038918, -1, 1},
      {8, -0.3542246971889682, 1.6042246971889682, -1, 1},
      {50, 0.4368083140500947, 0.8231916859499053, -0.12638337189981064, 0.6463833718998107},
      {400, 0.567247790250724, 0.683539562524788, 0.135422387325824, 0.36707912504957596},
  };
  BernsteinSequence raw(0.95);
  DifferenceSequence diff(0.95);
  std::size_t next = 0;
  for (std::uint64_t i = 0; i < 400; ++i) {
    const auto [a, b] = pattern[i % 8];
    raw.add((double(b) - double(a) + 1) / 2);
    diff.add(a, b);
    if (next < std::size(rows) && rows[next].n == i + 1) {
      const Row &r = rows[next++];
      EXPECT_NEAR(raw.rawLower(), r.rawLower, 1e-12) << r.n;
      EXPECT_NEAR(raw.rawUpper(), r.rawUpper, 1e-12) << r.n;
      EXPECT_NEAR(diff.lower(), r.lower, 1e-12) << r.n;
      EXPECT_NEAR(diff.upper(), r.upper, 1e-12) << r.n;
    }
  }
  EXPECT_EQ(next, std::size(rows));
  EXPECT_EQ(diff.samples(), 400u);
  EXPECT_EQ(diff.successesA(), 150u);
  EXPECT_EQ(diff.successesB(), 250u);
  EXPECT_DOUBLE_EQ(diff.estimate(), 0.25);
}

// Random runs of several laws: the reported interval never widens, stays in
// [0, 1] and inside the raw one's ends where those are inside [0, 1], the raw
// interval is symmetric about the weighted mean, and after many samples it
// is narrow around the true mean.
TEST(BernsteinSequence, NestedShrinkingCentred) {
  const double means[] = {0.0, 0.1, 0.5, 0.93, 1.0};
  for (double m : means) {
    std::mt19937_64 rng(12345);
    std::bernoulli_distribution coin(m);
    BernsteinSequence s(0.9);
    double lo = 0, hi = 1;
    for (int i = 0; i < 20000; ++i) {
      s.add(coin(rng) ? 1.0 : 0.0);
      ASSERT_GE(s.lower(), lo) << m;
      ASSERT_LE(s.upper(), hi) << m;
      ASSERT_LE(s.lower(), s.upper()) << m;
      ASSERT_GE(s.lower(), std::max(0.0, s.rawLower()) - 1e-15) << m;
      ASSERT_LE(s.upper(), std::min(1.0, s.rawUpper()) + 1e-15) << m;
      ASSERT_NEAR(s.centre() - s.rawLower(), s.rawUpper() - s.centre(), 1e-9) << m;
      lo = s.lower();
      hi = s.upper();
    }
    EXPECT_LT(s.upper() - s.lower(), 0.05) << m;
    EXPECT_LE(s.lower(), m) << m;
    EXPECT_GE(s.upper(), m) << m;
  }
}

// A higher coverage gives a wider interval on the same data; equal pairs
// (D = 0 always) narrow around 0 faster than independent fair coins, since
// the interval adapts to the variance.
TEST(DifferenceSequence, CoverageAndVariance) {
  std::mt19937_64 rng(7);
  std::bernoulli_distribution coin(0.5);
  DifferenceSequence loose(0.8), tight(0.99), same(0.99);
  for (int i = 0; i < 5000; ++i) {
    const bool a = coin(rng), b = coin(rng);
    loose.add(a, b);
    tight.add(a, b);
    same.add(a, a);
  }
  EXPECT_LT(loose.upper() - loose.lower(), tight.upper() - tight.lower());
  EXPECT_LT(same.upper() - same.lower(), (tight.upper() - tight.lower()) / 2);
  EXPECT_LE(same.lower(), 0.0);
  EXPECT_GE(same.upper(), 0.0);
  EXPECT_EQ(same.estimate(), 0.0);
  EXPECT_EQ(DifferenceSequence(0.9).estimate(), 0.0);
  EXPECT_EQ(DifferenceSequence(0.9).lower(), -1.0);
  EXPECT_EQ(DifferenceSequence(0.9).upper(), 1.0);
}

} // namespace
} // namespace smc
