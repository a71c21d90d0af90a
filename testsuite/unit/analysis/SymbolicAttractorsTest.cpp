// The symbolic attractor search against the explicit ones (TerminalSccs for
// single and async, SyncAttractors for sync) on seeded random networks with
// free, fixed and held nodes; on networks far beyond the explicit sizes
// and on published networks (testsuite/data/bbm), where the larger ones
// are checked against the steady states by SAT; on networks
// whose attractors are known by construction (independent blocks, whose
// attractors are the products of the blocks' own); and the node limit.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "Formats.h"
#include "RandomNetworks.h"
#include "SteadyStates.h"
#include "SymbolicAttractors.h"
#include "SyncAttractors.h"
#include "TerminalSccs.h"

namespace smc::engine::analysis {
namespace {

using Sets = std::vector<std::vector<std::string>>;

Sets explicitAttractors(const Network &net, const std::vector<Init> &start, Scheme scheme) {
  const StateSpace space(net, start);
  Sets out;
  if (scheme == Scheme::Sync) {
    for (const auto &a : syncAttractors(space, 1).attractors) {
      out.emplace_back();
      for (Code x : a.cycle)
        out.back().push_back(space.text(x));
    }
    return out;
  }
  ExactSccResult r = exactTerminalSccs(space, scheme, 1);
  EXPECT_FALSE(r.error);
  for (const auto &a : r.sccs.attractors) {
    out.emplace_back();
    for (Code x : a)
      out.back().push_back(space.text(x));
  }
  return out;
}

// The symbolic attractors with every state listed; each one's pattern and
// size checked against its states.
Sets symbolic(const Network &net, const std::vector<Init> &start, Scheme scheme,
              std::uint64_t *reorderings = nullptr, std::uint64_t maxNodes = defaultBddNodes) {
  SymbolicOptions o;
  o.scheme = scheme;
  o.listStates = ~std::uint64_t{0};
  o.maxNodes = maxNodes;
  SymbolicResult r = symbolicAttractors(net, start, o);
  if (reorderings)
    *reorderings += r.reorderings;
  EXPECT_FALSE(r.error) << *r.error;
  Sets out;
  for (const SymbolicAttractor &a : r.attractors) {
    EXPECT_TRUE(a.listed);
    EXPECT_EQ(a.size, static_cast<double>(a.states.size()));
    for (std::size_t i = 0; i < net.nodes.size(); ++i) {
      bool zero = false, one = false;
      for (const std::string &s : a.states)
        (s[i] == '1' ? one : zero) = true;
      EXPECT_EQ(a.pattern[i], zero && one ? '*' : one ? '1' : '0') << "node " << i;
    }
    out.push_back(a.states);
  }
  return out;
}

struct Case {
  std::size_t n, k;
  std::uint32_t seed;
  double noRule;
  const char *inits; // one per node: r random, 0, 1; empty: all random
  const char *why;
};

const Case cases[] = {
    {6, 2, 1, 0.0, "", "small, every start"},
    {8, 2, 7, 0.2, "", "inputs (nodes without a rule)"},
    {10, 2, 13, 0.5, "", "half the nodes inputs: many colours"},
    {10, 2, 17, 0.4, "0rrrrr1rrr", "inputs, some of them held by their start values"},
    {9, 3, 3, 0.0, "", "denser rules"},
    {10, 2, 11, 0.0, "rr01rrrrrr", "some starts fixed: attractors reached from them only"},
    {10, 3, 5, 0.1, "0101010101", "one start state"},
    {11, 2, 19, 0.0, "1rrrrrrrr0r", "fixed starts, possibly held nodes"},
    {12, 2, 23, 0.0, "", "twelve nodes"},
    {12, 1, 29, 0.0, "", "K = 1: rings and chains, large cycles"},
};

std::vector<Init> initsOf(const Case &c) {
  std::vector<Init> v;
  for (std::size_t i = 0; i < c.n; ++i) {
    const char ch = c.inits[0] ? c.inits[i] : 'r';
    v.push_back(ch == 'r' ? Init::Random : ch == '1' ? Init::True : Init::False);
  }
  return v;
}

TEST(SymbolicAttractors, SameAsTheExplicitSearchesOnATableOfNetworks) {
  for (const Case &c : cases)
    for (Scheme scheme : {Scheme::Single, Scheme::Async, Scheme::Sync}) {
      // (The explicit async search takes seconds beyond ten nodes.)
      if (scheme == Scheme::Async && c.n > 10)
        continue;
      Network net = test::randomNetwork(c.n, c.k, c.seed, c.noRule, initsOf(c));
      const auto start = StateSpace::modelStarts(net);
      EXPECT_EQ(symbolic(net, start, scheme), explicitAttractors(net, start, scheme))
          << c.why << ", scheme " << static_cast<int>(scheme);
    }
}

// A small node table makes the tables collect often, and sifting reorders
// the variables then (inputs included, so the colours are no longer the
// first levels): the same attractors.
TEST(SymbolicAttractors, SameAttractorsWhenTheVariablesAreReordered) {
  std::uint64_t reorderings = 0;
  for (const Case &c : cases)
    for (Scheme scheme : {Scheme::Single, Scheme::Async}) {
      if (scheme == Scheme::Async && c.n > 10)
        continue;
      Network net = test::randomNetwork(c.n, c.k, c.seed, c.noRule, initsOf(c));
      const auto start = StateSpace::modelStarts(net);
      EXPECT_EQ(symbolic(net, start, scheme, &reorderings, 6000),
                explicitAttractors(net, start, scheme))
          << c.why << ", scheme " << static_cast<int>(scheme);
    }
  EXPECT_GT(reorderings, 0u);
}

TEST(SymbolicAttractors, SameAsTheExplicitSearchesOnRandomNetworks) {
  std::mt19937 gen(2027);
  for (int trial = 0; trial < 60; ++trial) {
    const std::size_t n = 3 + gen() % 8, k = 1 + gen() % 3;
    std::vector<Init> inits;
    for (std::size_t i = 0; i < n; ++i)
      inits.push_back(gen() % 4 == 0 ? (gen() % 2 ? Init::True : Init::False) : Init::Random);
    Network net = test::randomNetwork(n, k, static_cast<std::uint32_t>(gen()), 0.1, inits);
    const auto start = StateSpace::modelStarts(net);
    for (Scheme scheme : {Scheme::Single, Scheme::Async, Scheme::Sync})
      EXPECT_EQ(symbolic(net, start, scheme), explicitAttractors(net, start, scheme))
          << "trial " << trial << " n " << n << " k " << k << " scheme "
          << static_cast<int>(scheme);
  }
}

// b copies of one small block: the nodes of copy j are block node i at
// j * size + i.
Network copies(const Network &block, std::size_t b) {
  Network net;
  const std::size_t size = block.nodes.size();
  std::function<Expr(const Expr &, std::size_t)> shift = [&](const Expr &e, std::size_t j) {
    Expr r = e;
    if (r.op == Expr::Op::Var)
      r.var = static_cast<int>(j * size) + e.var;
    for (Expr &a : r.args)
      a = shift(a, j);
    return r;
  };
  for (std::size_t j = 0; j < b; ++j)
    for (const Node &node : block.nodes) {
      Node c = node;
      c.name = node.name + "_" + std::to_string(j);
      if (node.rule)
        c.rule = shift(*node.rule, j);
      net.nodes.push_back(c);
    }
  return net;
}

// The blocks are independent under single and async (every interleaving
// and every order across blocks is possible), so the attractors of the
// copies are the products of the block's attractors: with one attractor of
// s states in the block, one of s^b states whose pattern repeats the
// block's.
TEST(SymbolicAttractors, ProductsOfIndependentBlocksFarBeyondTheExplicitSizes) {
  for (std::uint32_t seed : {3u, 8u, 21u, 40u})
    for (Scheme scheme : {Scheme::Single, Scheme::Async}) {
      const Network block = test::randomNetwork(3, 2, seed);
      const auto small = symbolic(block, StateSpace::modelStarts(block), scheme);
      if (small.size() != 1)
        continue;
      const std::size_t b = scheme == Scheme::Single ? 25 : 12;
      const Network net = copies(block, b);
      SymbolicOptions o;
      o.scheme = scheme;
      SymbolicResult r = symbolicAttractors(net, StateSpace::modelStarts(net), o);
      ASSERT_FALSE(r.error) << *r.error;
      ASSERT_EQ(r.attractors.size(), 1u) << "seed " << seed;
      EXPECT_DOUBLE_EQ(r.attractors[0].size,
                       std::pow(static_cast<double>(small[0].size()), static_cast<double>(b)));
      EXPECT_FALSE(r.attractors[0].listed);
      std::string pattern;
      for (std::size_t i = 0; i < 3; ++i) {
        bool zero = false, one = false;
        for (const std::string &s : small[0])
          (s[i] == '1' ? one : zero) = true;
        pattern += zero && one ? '*' : one ? '1' : '0';
      }
      std::string expected;
      for (std::size_t j = 0; j < b; ++j)
        expected += pattern;
      EXPECT_EQ(r.attractors[0].pattern, expected) << "seed " << seed;
      EXPECT_EQ(r.starts, std::pow(2.0, 3.0 * static_cast<double>(b)));
    }
}

// Sync beyond the explicit 32 nodes: a cascade of 40 nodes from a constant
// settles at all ones, and a ring of three with one negation beside it has
// two cycles (of 6 and of 2 states): two attractors, listed in order.
TEST(SymbolicAttractors, SyncCyclesBeyondThirtyTwoNodes) {
  Network net;
  for (int i = 0; i < 40; ++i) {
    Node node;
    node.name = "c" + std::to_string(i);
    node.rule = i == 0 ? Expr::constant(true) : Expr::variable(i - 1);
    net.nodes.push_back(node);
  }
  for (int i = 0; i < 3; ++i) {
    Node node;
    node.name = "r" + std::to_string(i);
    Expr in = Expr::variable(40 + (i + 2) % 3);
    if (i == 0) {
      Expr neg;
      neg.op = Expr::Op::Not;
      neg.args.push_back(in);
      in = neg;
    }
    node.rule = in;
    net.nodes.push_back(node);
  }
  SymbolicOptions o;
  o.scheme = Scheme::Sync;
  o.listStates = 100;
  SymbolicResult r = symbolicAttractors(net, StateSpace::modelStarts(net), o);
  ASSERT_FALSE(r.error) << *r.error;
  ASSERT_EQ(r.attractors.size(), 2u);
  const std::string ones(40, '1');
  // By smallest state: the 6-cycle holds 000, the 2-cycle starts at 010.
  EXPECT_EQ(r.attractors[0].size, 6.0);
  EXPECT_EQ(r.attractors[0].pattern, ones + "***");
  EXPECT_EQ(r.attractors[0].states,
            (std::vector<std::string>{ones + "000", ones + "100", ones + "110", ones + "111",
                                      ones + "011", ones + "001"}));
  EXPECT_EQ(r.attractors[1].states, (std::vector<std::string>{ones + "010", ones + "101"}));
}

// A search that outgrows the node table stops with the one error that
// names the option; the next search, with room, is unaffected.
TEST(SymbolicAttractors, NodeLimitIsOneErrorNamingTheOption) {
  const Network net = test::randomNetwork(24, 3, 5);
  SymbolicOptions o;
  o.scheme = Scheme::Async;
  o.maxNodes = 2000;
  o.nodesOption = "--bdd-nodes";
  SymbolicResult r = symbolicAttractors(net, StateSpace::modelStarts(net), o);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(*r.error, "the symbolic attractor search needs more than 2000 BDD nodes (--bdd-nodes N "
                      "raises the limit)");
  EXPECT_TRUE(r.attractors.empty());
  const Network small = test::randomNetwork(8, 2, 7);
  const auto start = StateSpace::modelStarts(small);
  EXPECT_EQ(symbolic(small, start, Scheme::Single),
            explicitAttractors(small, start, Scheme::Single));
}

Network readModel(const std::string &name) {
  const std::string path = std::string(SMC_SOURCE_DIR) +
                           (name == "yeast" ? "/examples/" : "/testsuite/data/bbm/") + name +
                           ".bnet";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  formats::ReadResult r = formats::readBnet(text.str(), path);
  EXPECT_TRUE(r.ok()) << path;
  return r.net;
}

// Published networks within the explicit sizes: the same attractors under
// every scheme (async on one: its explicit search takes 3 to 50 s on the
// others of 11 to 13 nodes).
TEST(SymbolicAttractors, SameAsTheExplicitSearchesOnPublishedNetworks) {
  const struct {
    const char *name;
    bool async;
  } models[] = {
      {"yeast", true}, // Li et al. 2004, examples/yeast.bnet
      {"bbm063-LAC-OPERON", false},
      {"bbm104-DROSOPHILA-CELL-CYCLE", false},
      {"bbm177-MYELOID-PROGENITORS", true},
      {"bbm181-MULTILEVEL-CELL-CYCLE", false},
      {"bbm058-ARABIDOPSIS-THALIANA-CELL-CYCLE", false},
      {"bbm024-BUDDING-YEAST-CELL-CYCLE", false},
      {"bbm074-T-LGL-SURVIVAL-NETWORK-2011-REDUCED", false},
      {"bbm003-MAMMALIAN-CELL-CYCLE", false},
      {"bbm055-HUMAN-GONADAL-SEX-DETERMINATION", false},
  };
  for (const auto &m : models) {
    const Network net = readModel(m.name);
    const auto start = StateSpace::modelStarts(net);
    for (Scheme scheme : {Scheme::Single, Scheme::Async, Scheme::Sync}) {
      if (scheme == Scheme::Async && !m.async)
        continue;
      const Sets found = symbolic(net, start, scheme);
      EXPECT_FALSE(found.empty()) << m.name;
      EXPECT_EQ(found, explicitAttractors(net, start, scheme))
          << m.name << ", scheme " << static_cast<int>(scheme);
    }
  }
}

// Beyond the explicit sizes: every steady state (by SAT) is an attractor of
// one state under single updates, and every attractor of one state is a
// steady state.
TEST(SymbolicAttractors, SteadyOnesAreTheSatSteadyStatesOnLargerPublishedNetworks) {
  std::size_t steadyFound = 0;
  for (const char *name : {"bbm013-CHOLESTEROL-REGULATORY-PATHWAY", "bbm020-APOPTOSIS-NETWORK",
                           "bbm011-GUARD-CELL-ABSCISIC-ACID-SIGNALING"}) {
    const Network net = readModel(name);
    const auto start = StateSpace::modelStarts(net);
    SymbolicOptions o;
    o.scheme = Scheme::Single;
    o.listStates = 1;
    SymbolicResult r = symbolicAttractors(net, start, o);
    ASSERT_FALSE(r.error) << *r.error;
    std::vector<std::string> steady, sat;
    for (const SymbolicAttractor &a : r.attractors)
      if (a.size == 1)
        steady.push_back(a.states.at(0));
    for (const auto &s : steadyStates(net, StateSpace(net, start), 100000).states) {
      std::string t;
      for (std::uint8_t v : s)
        t += v ? '1' : '0';
      sat.push_back(t);
    }
    EXPECT_EQ(steady, sat) << name;
    steadyFound += sat.size();
  }
  EXPECT_GT(steadyFound, 0u);
}

} // namespace
} // namespace smc::engine::analysis
