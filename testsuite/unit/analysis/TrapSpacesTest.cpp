// The minimal trap spaces by SAT against a brute-force reference on seeded
// random networks: every subspace (3^n) tested on every one of its states,
// and the minimal ones those with no trap space strictly inside; and the
// promise that under single updates each holds an attractor.
#include <gtest/gtest.h>

#include "RandomNetworks.h"
#include "SymbolicAttractors.h"
#include "TrapSpaces.h"

namespace smc::engine::analysis {
namespace {

// Every minimal trap space of net whose held nodes (of space) are fixed.
std::vector<std::string> reference(const Network &net, const StateSpace &space) {
  const std::size_t n = net.nodes.size();
  std::vector<std::uint8_t> moving(n, 0);
  for (std::uint32_t i : space.moving())
    moving[i] = 1;
  std::size_t count = 1;
  for (std::size_t i = 0; i < n; ++i)
    count *= 3;
  std::vector<std::string> traps;
  for (std::size_t c = 0; c < count; ++c) {
    std::string s(n, '*');
    std::size_t x = c;
    for (std::size_t i = 0; i < n; ++i, x /= 3)
      s[i] = "01*"[x % 3];
    bool ok = true;
    for (std::size_t i = 0; i < n && ok; ++i)
      if (!moving[i] && s[i] != (space.held()[i] ? '1' : '0'))
        ok = false;
    for (std::uint64_t st = 0; st < (std::uint64_t{1} << n) && ok; ++st) {
      test::State state = test::decodeState(st, n);
      bool inside = true;
      for (std::size_t i = 0; i < n; ++i)
        if (s[i] != '*' && state[i] != (s[i] == '1'))
          inside = false;
      if (!inside)
        continue;
      const test::State next = syncSuccessor(net, state);
      for (std::size_t i = 0; i < n; ++i)
        if (s[i] != '*' && next[i] != state[i])
          ok = false;
    }
    if (ok)
      traps.push_back(s);
  }
  auto within = [](const std::string &a, const std::string &b) { // a inside b
    for (std::size_t i = 0; i < a.size(); ++i)
      if (b[i] != '*' && a[i] != b[i])
        return false;
    return true;
  };
  std::vector<std::string> minimal;
  for (const std::string &t : traps) {
    bool isMinimal = true;
    for (const std::string &u : traps)
      if (u != t && within(u, t))
        isMinimal = false;
    if (isMinimal)
      minimal.push_back(t);
  }
  std::sort(minimal.begin(), minimal.end());
  return minimal;
}

TEST(TrapSpaces, MinimalOnesAreTheBruteForceOnesOnRandomNetworks) {
  std::mt19937 gen(77);
  for (int trial = 0; trial < 80; ++trial) {
    const std::size_t n = 2 + gen() % 5, k = 1 + gen() % 3;
    std::vector<Init> inits;
    for (std::size_t i = 0; i < n; ++i)
      inits.push_back(gen() % 5 == 0 ? (gen() % 2 ? Init::True : Init::False) : Init::Random);
    const Network net = test::randomNetwork(n, k, static_cast<std::uint32_t>(gen()), 0.15, inits);
    const StateSpace space(net, StateSpace::modelStarts(net));
    const TrapSpaceResult r = minimalTrapSpaces(net, space, 1000);
    ASSERT_FALSE(r.error);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.spaces, reference(net, space)) << "trial " << trial;
  }
}

// Every minimal trap space holds a single-update attractor: one whose
// pattern lies inside it.
TEST(TrapSpaces, EachMinimalOneHoldsAnAttractorAndTheLimitIsKept) {
  for (std::uint32_t seed : {4u, 9u, 16u}) {
    const Network net = test::randomNetwork(10, 2, seed);
    const auto start = StateSpace::modelStarts(net);
    const TrapSpaceResult r = minimalTrapSpaces(net, StateSpace(net, start), 1000);
    SymbolicOptions o;
    o.scheme = Scheme::Single;
    const SymbolicResult a = symbolicAttractors(net, start, o);
    ASSERT_FALSE(r.spaces.empty());
    for (const std::string &t : r.spaces) {
      bool holds = false;
      for (const SymbolicAttractor &att : a.attractors) {
        bool inside = true;
        for (std::size_t i = 0; i < t.size(); ++i)
          if (t[i] != '*' && att.pattern[i] != t[i])
            inside = false;
        holds = holds || inside;
      }
      EXPECT_TRUE(holds) << "seed " << seed << " space " << t;
    }
    if (r.spaces.size() > 1) {
      const TrapSpaceResult one = minimalTrapSpaces(net, StateSpace(net, start), 1);
      EXPECT_EQ(one.spaces.size(), 1u);
      EXPECT_FALSE(one.complete);
    }
  }
}

} // namespace
} // namespace smc::engine::analysis
