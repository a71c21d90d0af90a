// The held nodes of a start set (the greatest fixpoint of "keeps its start
// value whatever the moving nodes do") and the start states it enumerates.
#include <gtest/gtest.h>

#include "RandomNetworks.h"

namespace smc::engine::analysis {
namespace {

Expr var(int i) { return Expr::variable(i); }
Expr op(Expr::Op o, std::vector<Expr> args) {
  Expr e;
  e.op = o;
  e.args = std::move(args);
  return e;
}

Node node(const char *name, Init init, std::optional<Expr> rule) {
  Node n;
  n.name = name;
  n.init = init;
  n.rule = std::move(rule);
  return n;
}

TEST(StateSpace, HoldsTheNodesThatKeepTheirStartValues) {
  using I = Init;
  using O = Expr::Op;
  struct Case {
    const char *why;
    std::vector<Node> nodes;
    std::string moving; // one letter per node: m moving, h held
  };
  const Case cases[] = {
      {"a fixed input without a rule is held, a free one moves",
       {node("a", I::True, std::nullopt), node("b", I::Random, std::nullopt)}, "hm"},
      {"a constant rule equal to the start value holds; a different one moves",
       {node("a", I::False, Expr::constant(false)), node("b", I::False, Expr::constant(true))}, "hm"},
      {"a rule decided by held nodes holds",
       {node("a", I::True, std::nullopt), node("b", I::False, op(O::Not, {var(0)})),
        node("c", I::Random, op(O::And, {var(0), var(2)}))},
       "hhm"},
      {"a rule that reads a free node but is decided by a held one holds",
       {node("a", I::Random, std::nullopt), node("b", I::False, op(O::And, {var(0), var(1)})),
        node("c", I::True, op(O::Or, {var(0), var(2)}))},
       "mhh"},
      {"a rule that a free node decides moves",
       {node("a", I::Random, std::nullopt), node("b", I::False, op(O::Or, {var(0), var(1)}))},
       "mm"},
      {"two nodes that hold each other hold (greatest fixpoint)",
       {node("a", I::True, var(1)), node("b", I::True, var(0))}, "hh"},
      {"two nodes that would swap move",
       {node("a", I::True, var(1)), node("b", I::False, var(0))}, "mm"},
      {"a node moved by a moving node moves, in a chain",
       {node("a", I::False, Expr::constant(true)), node("b", I::False, var(0)),
        node("c", I::False, var(1))},
       "mmm"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Network net;
    net.nodes = c.nodes;
    StateSpace space(net, StateSpace::modelStarts(net));
    std::string got(net.nodes.size(), 'h');
    for (std::uint32_t i : space.moving())
      got[i] = 'm';
    EXPECT_EQ(got, c.moving);
  }
}

TEST(StateSpace, EnumeratesExactlyTheStartStates) {
  using I = Init;
  // Moving nodes with fixed start values sit in the base; held ones in
  // every state; the free ones take every combination once.
  Network net = test::randomNetwork(
      8, 2, 11, 0.2, {I::True, I::Random, I::False, I::Random, I::True, I::Random, I::False, I::True});
  StateSpace space(net, StateSpace::modelStarts(net));
  std::set<std::uint64_t> got;
  for (std::uint64_t j = 0; j < (std::uint64_t{1} << space.freeCount()); ++j)
    got.insert(test::fullCode(space, space.start(j)));
  std::set<std::uint64_t> want;
  for (const test::State &s : test::startStates(net))
    want.insert(test::encodeState(s));
  EXPECT_EQ(got, want);
}

TEST(StateSpace, StepsAsTheReferenceEvaluation) {
  // Every rule compiled (tables, and a tree above tableInputs inputs)
  // gives the engine's reference successor on every state.
  for (std::size_t k : {1u, 3u, 6u}) {
    SCOPED_TRACE(k);
    Network net = test::randomNetwork(18, k, 12, 0.1);
    // Node 0 reads all 17 others: evaluated as a tree.
    std::vector<Expr> pairs;
    for (int i = 1; i + 1 < 18; i += 2)
      pairs.push_back(op(Expr::Op::And, {var(i), op(Expr::Op::Not, {var(i + 1)})}));
    pairs.push_back(var(17));
    net.nodes[0].rule = op(Expr::Op::Or, pairs);
    StateSpace space(net, StateSpace::modelStarts(net));
    std::mt19937_64 gen(5);
    for (int t = 0; t < 2000; ++t) {
      Code x = gen() & ((Code{1} << 18) - 1);
      EXPECT_EQ(test::fullCode(space, space.syncNext(x)),
                test::encodeState(syncSuccessor(net, space.expand(x))));
    }
  }
}

} // namespace
} // namespace smc::engine::analysis
