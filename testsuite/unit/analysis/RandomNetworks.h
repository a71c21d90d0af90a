// Seeded random networks for the analysis tests, and the brute-force
// references the searches are checked against: states as one 0/1 byte per
// node, successors from the engine's reference evaluation (Network.h).
#ifndef SMC_TEST_ANALYSIS_RANDOMNETWORKS_H
#define SMC_TEST_ANALYSIS_RANDOMNETWORKS_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "Network.h"
#include "StateSpace.h"

namespace smc::engine::analysis::test {

using State = std::vector<std::uint8_t>;

// n nodes, each with a rule of k random inputs (a random truth table
// written as a disjunction of minterms), or, with probability noRule, no
// rule; initial values as given (default all Random).
inline Network randomNetwork(std::size_t n, std::size_t k, std::uint32_t seed, double noRule = 0.0,
                             std::vector<Init> inits = {}) {
  std::mt19937 gen(seed);
  Network net;
  for (std::size_t i = 0; i < n; ++i) {
    Node node;
    node.name = "x" + std::to_string(i);
    node.init = inits.empty() ? Init::Random : inits[i];
    if (std::uniform_real_distribution<double>(0, 1)(gen) >= noRule) {
      std::vector<int> in;
      for (std::size_t j = 0; j < k; ++j)
        in.push_back(static_cast<int>(gen() % n));
      Expr any;
      any.op = Expr::Op::Or;
      for (std::uint32_t row = 0; row < (1u << k); ++row) {
        if (gen() % 2)
          continue;
        Expr term;
        term.op = Expr::Op::And;
        for (std::size_t j = 0; j < k; ++j) {
          Expr v = Expr::variable(in[j]);
          if (!((row >> j) & 1u)) {
            Expr neg;
            neg.op = Expr::Op::Not;
            neg.args.push_back(v);
            v = neg;
          }
          term.args.push_back(v);
        }
        any.args.push_back(term);
      }
      if (any.args.empty())
        node.rule = Expr::constant(false);
      else if (any.args.size() == 1)
        node.rule = any.args[0];
      else
        node.rule = any;
    }
    net.nodes.push_back(node);
  }
  return net;
}

inline State decodeState(std::uint64_t code, std::size_t n) {
  State s(n);
  for (std::size_t i = 0; i < n; ++i)
    s[i] = (code >> i) & 1u;
  return s;
}

inline std::uint64_t encodeState(const State &s) {
  std::uint64_t c = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    c |= std::uint64_t{s[i]} << i;
  return c;
}

// Every start state of net: its Random nodes free, the others at their
// values.
inline std::vector<State> startStates(const Network &net) {
  std::vector<State> out;
  const std::size_t n = net.nodes.size();
  for (std::uint64_t c = 0; c < (std::uint64_t{1} << n); ++c) {
    State s = decodeState(c, n);
    bool ok = true;
    for (std::size_t i = 0; i < n; ++i)
      if (net.nodes[i].init != Init::Random && s[i] != (net.nodes[i].init == Init::True))
        ok = false;
    if (ok)
      out.push_back(s);
  }
  return out;
}

// The whole state of a code of space.
inline std::uint64_t fullCode(const StateSpace &space, Code x) {
  return encodeState(space.expand(x));
}

} // namespace smc::engine::analysis::test

#endif
