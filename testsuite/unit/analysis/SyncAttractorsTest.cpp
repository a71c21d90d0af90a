// The exact synchronous search against trajectories followed one by one
// with the engine's reference successor, on seeded random networks with
// and without held nodes, for several thread counts (the result must not
// depend on them).
#include <gtest/gtest.h>

#include "BnReader.h"
#include "RandomNetworks.h"
#include "SyncAttractors.h"

namespace smc::engine::analysis {
namespace {

using test::State;

// Cycle (full codes, from the smallest, in update order) -> basin.
std::map<std::vector<std::uint64_t>, std::uint64_t> reference(const Network &net) {
  std::map<std::vector<std::uint64_t>, std::uint64_t> out;
  for (const State &start : test::startStates(net)) {
    std::map<std::uint64_t, std::size_t> seen;
    std::vector<std::uint64_t> path;
    State s = start;
    while (seen.find(test::encodeState(s)) == seen.end()) {
      seen[test::encodeState(s)] = path.size();
      path.push_back(test::encodeState(s));
      s = syncSuccessor(net, s);
    }
    std::vector<std::uint64_t> cycle(path.begin() + static_cast<long>(seen[test::encodeState(s)]),
                                     path.end());
    std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
    ++out[cycle];
  }
  return out;
}

std::map<std::vector<std::uint64_t>, std::uint64_t> ours(const Network &net, unsigned threads) {
  StateSpace space(net, StateSpace::modelStarts(net));
  SyncResult r = syncAttractors(space, threads);
  EXPECT_FALSE(r.error);
  std::map<std::vector<std::uint64_t>, std::uint64_t> out;
  std::uint64_t total = 0;
  Code last = 0;
  for (std::size_t a = 0; a < r.attractors.size(); ++a) {
    const SyncAttractor &att = r.attractors[a];
    if (a > 0) {
      EXPECT_LT(last, att.cycle.front()) << "attractors out of order";
    }
    last = att.cycle.front();
    std::vector<std::uint64_t> cycle;
    for (Code x : att.cycle)
      cycle.push_back(test::fullCode(space, x));
    out[cycle] = att.basin;
    total += att.basin;
  }
  EXPECT_EQ(total, r.starts);
  return out;
}

struct Case {
  const char *why;
  std::size_t n, k;
  std::uint32_t seed;
  double noRule;
  std::vector<Init> inits;
};

TEST(SyncAttractors, EqualTheTrajectoriesOneByOne) {
  using I = Init;
  const Case cases[] = {
      {"two inputs a node: many short cycles", 10, 2, 1, 0.0, {}},
      {"three inputs: longer transients", 12, 3, 2, 0.0, {}},
      {"one input a node: long cycles", 12, 1, 3, 0.0, {}},
      {"inputs without rules keep their values", 10, 2, 4, 0.3, {}},
      {"constant start values, some held, some moving", 9, 2, 5, 0.2,
       {I::True, I::False, I::Random, I::True, I::Random, I::False, I::Random, I::Random, I::True}},
      {"enough start states for four threads", 14, 2, 6, 0.0, {}},
      {"a single node", 1, 1, 7, 0.0, {}},
      {"hundreds of steady states: the labels widen", 12, 2, 9, 0.7, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Network net = test::randomNetwork(c.n, c.k, c.seed, c.noRule, c.inits);
    auto want = reference(net);
    if (c.noRule > 0.5) {
      EXPECT_GT(want.size(), 255u) << "too few attractors to widen the labels twice";
    }
    for (unsigned threads : {1u, 3u, 8u})
      EXPECT_EQ(ours(net, threads), want) << threads << " threads";
  }
}

TEST(SyncAttractors, RefusesSpacesBeyondTheExactSize) {
  Network net = test::randomNetwork(maxSyncMoving + 1, 2, 8);
  StateSpace space(net, StateSpace::modelStarts(net));
  SyncResult r = syncAttractors(space, 1);
  ASSERT_TRUE(r.error);
  EXPECT_NE(r.error->find("at most 32"), std::string::npos) << *r.error;
}

// An n-bit counter over every start state: one cycle through all 2^n
// states, or, saturating, one steady state (all on) at the end of a
// transient of up to 2^n - 1 steps.
Network counter(int n, bool saturating) {
  std::string text, all = "x0";
  for (int i = 0; i < n; ++i)
    text += "x" + std::to_string(i) + " = Random\n";
  for (int i = 1; i < n; ++i)
    all += " and x" + std::to_string(i);
  for (int i = 0; i < n; ++i) {
    std::string carry = i == 0 ? "True" : "x0";
    for (int j = 1; j < i; ++j)
      carry += " and x" + std::to_string(j);
    const std::string x = "x" + std::to_string(i);
    text += x + "* = ((" + x + " and not (" + carry + ")) or (not " + x + " and (" + carry + "))" +
            (saturating ? ") or (" + all + ")" : ")") + "\n";
  }
  ReadResult r = readBn(text);
  EXPECT_FALSE(r.error);
  return r.network;
}

// Walks longer than the kept path (2^16 states) are retraced: the basins
// are whole on any number of threads.
TEST(SyncAttractors, WalksLongerThanTheKeptPathAreRetraced) {
  for (bool saturating : {false, true}) {
    Network net = counter(18, saturating);
    StateSpace space(net, StateSpace::modelStarts(net));
    for (unsigned threads : {1u, 3u}) {
      SyncResult r = syncAttractors(space, threads);
      ASSERT_FALSE(r.error) << *r.error;
      ASSERT_EQ(r.attractors.size(), 1u);
      EXPECT_EQ(r.attractors[0].cycle.size(), saturating ? 1u : 1u << 18);
      EXPECT_EQ(r.attractors[0].basin, 1u << 18) << saturating << " " << threads;
    }
  }
}

// The bounds: the attractors' states against maxStates (a cycle of 1024
// states), the label array against the memory (2^10 states of 4 bits: 512
// bytes), each refused before it is kept or allocated.
TEST(SyncAttractors, RefusesAttractorsAndLabelsBeyondTheirBounds) {
  using L = SyncResult::Limit;
  struct Case {
    std::uint64_t maxStates, memory;
    L limit;
    std::uint64_t needed;
  };
  Network net = counter(10, false);
  StateSpace space(net, StateSpace::modelStarts(net));
  for (const Case &c : {Case{1023, ~0ull, L::States, 0}, Case{1024, ~0ull, L::None, 0},
                        Case{1024, 511, L::Memory, 512}, Case{1024, 512, L::None, 0}}) {
    SyncResult r = syncAttractors(space, 2, c.maxStates, c.memory);
    EXPECT_EQ(r.limit, c.limit) << c.maxStates << " " << c.memory;
    EXPECT_EQ(r.needed, c.needed);
    EXPECT_EQ(r.error.has_value(), c.limit != L::None);
    EXPECT_EQ(r.attractors.size(), c.limit == L::None ? 1u : 0u);
  }
}

} // namespace
} // namespace smc::engine::analysis
