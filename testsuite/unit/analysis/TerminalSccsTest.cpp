// The terminal components of the single and async schemes against a
// brute-force reference: every successor from the engine's reference
// evaluation (async: every one of the n! update orders), the reachable set
// of every state, and a state in an attractor exactly when every state it
// reaches reaches it back.
#include <gtest/gtest.h>

#include <numeric>

#include "RandomNetworks.h"
#include "TerminalSccs.h"

namespace smc::engine::analysis {
namespace {

using test::State;

std::set<std::uint64_t> referenceSuccessors(const Network &net, Scheme scheme, const State &s) {
  std::set<std::uint64_t> out;
  const std::size_t n = net.nodes.size();
  if (scheme == Scheme::Single) {
    for (std::size_t i = 0; i < n; ++i) {
      State t = s;
      if (net.nodes[i].rule)
        t[i] = evaluate(*net.nodes[i].rule, s);
      out.insert(test::encodeState(t));
    }
  } else {
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    do {
      State t = s;
      for (std::size_t i : order)
        if (net.nodes[i].rule)
          t[i] = evaluate(*net.nodes[i].rule, t);
      out.insert(test::encodeState(t));
    } while (std::next_permutation(order.begin(), order.end()));
  }
  out.erase(test::encodeState(s));
  return out;
}

// The terminal components reachable from the start states, as sets of
// full codes.
std::set<std::set<std::uint64_t>> reference(const Network &net, Scheme scheme) {
  const std::size_t n = net.nodes.size();
  const std::uint64_t states = std::uint64_t{1} << n;
  std::vector<std::set<std::uint64_t>> succ(states);
  for (std::uint64_t c = 0; c < states; ++c)
    succ[c] = referenceSuccessors(net, scheme, test::decodeState(c, n));
  auto reach = [&](std::uint64_t c) {
    std::set<std::uint64_t> seen{c};
    std::vector<std::uint64_t> todo{c};
    while (!todo.empty()) {
      std::uint64_t x = todo.back();
      todo.pop_back();
      for (std::uint64_t y : succ[x])
        if (seen.insert(y).second)
          todo.push_back(y);
    }
    return seen;
  };
  std::vector<std::set<std::uint64_t>> reachable(states);
  for (std::uint64_t c = 0; c < states; ++c)
    reachable[c] = reach(c);
  std::set<std::set<std::uint64_t>> out;
  for (const State &start : test::startStates(net))
    for (std::uint64_t x : reachable[test::encodeState(start)]) {
      bool back = true;
      for (std::uint64_t y : reachable[x])
        back = back && reachable[y].count(x);
      if (back)
        out.insert(reachable[x]);
    }
  return out;
}

std::set<std::set<std::uint64_t>> ours(const Network &net, Scheme scheme, unsigned threads) {
  StateSpace space(net, StateSpace::modelStarts(net));
  ExactSccResult r = exactTerminalSccs(space, scheme, threads);
  EXPECT_FALSE(r.error);
  EXPECT_TRUE(r.sccs.complete);
  std::set<std::set<std::uint64_t>> out;
  for (const auto &a : r.sccs.attractors) {
    std::set<std::uint64_t> s;
    for (Code x : a)
      s.insert(test::fullCode(space, x));
    out.insert(s);
  }
  return out;
}

TEST(TerminalSccs, EqualTheReachableSetsOfEveryState) {
  using I = Init;
  struct Case {
    const char *why;
    std::size_t n, k;
    std::uint32_t seed;
    double noRule;
    std::vector<Init> inits;
  };
  const Case cases[] = {
      {"two inputs a node", 7, 2, 21, 0.0, {}},
      {"three inputs a node", 7, 3, 22, 0.0, {}},
      {"one input a node: rings, complex attractors", 7, 1, 23, 0.0, {}},
      {"inputs without rules", 6, 2, 24, 0.3, {}},
      {"held and fixed start values", 7, 2, 25, 0.2,
       {I::True, I::Random, I::False, I::Random, I::Random, I::True, I::Random}},
      {"another seed", 6, 2, 26, 0.0, {}},
  };
  for (const Case &c : cases)
    for (Scheme scheme : {Scheme::Single, Scheme::Async}) {
      SCOPED_TRACE(std::string(c.why) + (scheme == Scheme::Single ? " single" : " async"));
      // Every order of 7 nodes for each of 128 states is slow under the
      // sanitizers: async drops the last node.
      std::size_t n = scheme == Scheme::Async ? std::min<std::size_t>(c.n, 6) : c.n;
      std::vector<Init> inits(c.inits.begin(), c.inits.begin() + static_cast<long>(std::min(n, c.inits.size())));
      Network net = test::randomNetwork(n, c.k, c.seed, c.noRule, inits);
      const auto want = reference(net, scheme);
      EXPECT_EQ(ours(net, scheme, 1), want);
      EXPECT_EQ(ours(net, scheme, 3), want) << "3 threads";
    }
}

TEST(TerminalSccs, AsyncSuccessorsEqualEveryOrder) {
  // The subset search on its own, with more nodes than the component
  // reference takes: every order of 8 nodes (40320) on sampled states.
  Network net = test::randomNetwork(8, 2, 27);
  StateSpace space(net, StateSpace::modelStarts(net));
  std::vector<Code> got;
  for (Code x = 0; x < 256; x += 31) {
    ASSERT_TRUE(successors(space, Scheme::Async, x, got));
    std::set<std::uint64_t> mine;
    for (Code y : got)
      mine.insert(test::fullCode(space, y));
    EXPECT_EQ(mine, referenceSuccessors(net, Scheme::Async, space.expand(x))) << x;
  }
}

TEST(TerminalSccs, StopsAtTheStateBound) {
  // A ring of negations has no steady state and one large component; a
  // bound below it gives an incomplete result.
  Network net;
  const int n = 9;
  for (int i = 0; i < n; ++i) {
    Node node;
    node.name = "x" + std::to_string(i);
    Expr e;
    e.op = Expr::Op::Not;
    e.args.push_back(Expr::variable((i + n - 1) % n));
    node.rule = e;
    net.nodes.push_back(node);
  }
  StateSpace space(net, StateSpace::modelStarts(net));
  SccResult small = terminalSccs(space, Scheme::Single, {0}, 10);
  EXPECT_FALSE(small.complete);
  SccResult full = terminalSccs(space, Scheme::Single, {0}, 1000);
  EXPECT_TRUE(full.complete);
  ASSERT_EQ(full.attractors.size(), 1u);
  EXPECT_GT(full.attractors[0].size(), 10u);
}

TEST(TerminalSccs, DeepSearchesNeedNoCallStack) {
  // 2^18 states under single updates: the depth-first search runs far
  // deeper than a recursive one could on a thread's stack.
  Network net = test::randomNetwork(18, 1, 28);
  StateSpace space(net, StateSpace::modelStarts(net));
  ExactSccResult r = exactTerminalSccs(space, Scheme::Single);
  ASSERT_FALSE(r.error);
  EXPECT_TRUE(r.sccs.complete);
  EXPECT_FALSE(r.sccs.attractors.empty());
  EXPECT_EQ(r.sccs.explored, std::uint64_t{1} << 18);
}

} // namespace
} // namespace smc::engine::analysis
