// The steady states found by SAT against every state tested for f(x) = x,
// on seeded random networks with rules of several widths, inputs without
// rules and held nodes; and the limit on how many are listed.
#include <gtest/gtest.h>

#include "RandomNetworks.h"
#include "SteadyStates.h"

namespace smc::engine::analysis {
namespace {

using test::State;

std::vector<State> reference(const Network &net, const StateSpace &space) {
  std::vector<State> out;
  const std::size_t n = net.nodes.size();
  std::vector<std::uint8_t> moving(n, 0);
  for (std::uint32_t i : space.moving())
    moving[i] = 1;
  for (std::uint64_t c = 0; c < (std::uint64_t{1} << n); ++c) {
    State s = test::decodeState(c, n);
    bool ok = syncSuccessor(net, s) == s;
    for (std::size_t i = 0; i < n; ++i)
      ok = ok && (moving[i] || s[i] == space.held()[i]);
    if (ok)
      out.push_back(s);
  }
  return out;
}

TEST(SteadyStates, EqualEveryFixedPoint) {
  using I = Init;
  struct Case {
    const char *why;
    std::size_t n, k;
    std::uint32_t seed;
    double noRule;
    std::vector<Init> inits;
  };
  const Case cases[] = {
      {"two inputs a node", 12, 2, 31, 0.0, {}},
      {"four inputs a node", 12, 4, 32, 0.0, {}},
      {"one input a node", 12, 1, 33, 0.0, {}},
      {"inputs without rules multiply the steady states", 10, 2, 34, 0.4, {}},
      {"held nodes restrict them", 9, 2, 35, 0.2,
       {I::True, I::False, I::Random, I::True, I::Random, I::False, I::Random, I::Random, I::True}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Network net = test::randomNetwork(c.n, c.k, c.seed, c.noRule, c.inits);
    StateSpace space(net, StateSpace::modelStarts(net));
    SteadyResult r = steadyStates(net, space, 1u << 20);
    EXPECT_TRUE(r.complete);
    // Both in code order.
    EXPECT_EQ(r.states, reference(net, space));
  }
}

TEST(SteadyStates, StopsAtTheLimit) {
  // Eight inputs without rules: 256 steady states.
  Network net = test::randomNetwork(8, 1, 36, 1.0);
  StateSpace space(net, StateSpace::modelStarts(net));
  SteadyResult all = steadyStates(net, space, 256);
  EXPECT_TRUE(all.complete);
  EXPECT_EQ(all.states.size(), 256u);
  SteadyResult some = steadyStates(net, space, 10);
  EXPECT_FALSE(some.complete);
  EXPECT_EQ(some.states.size(), 10u);
}

TEST(SteadyStates, NoneWhereEveryStateMoves) {
  // x0 = !x0 has no fixed point, whatever the rest does.
  Network net = test::randomNetwork(6, 2, 37);
  Expr e;
  e.op = Expr::Op::Not;
  e.args.push_back(Expr::variable(0));
  net.nodes[0].rule = e;
  StateSpace space(net, StateSpace::modelStarts(net));
  SteadyResult r = steadyStates(net, space, 100);
  EXPECT_TRUE(r.complete);
  EXPECT_TRUE(r.states.empty());
}

} // namespace
} // namespace smc::engine::analysis
