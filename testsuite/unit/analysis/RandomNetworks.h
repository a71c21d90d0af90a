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
#include "RandomNetwork.h"
#include "StateSpace.h"

namespace smc::engine::analysis::test {

using State = std::vector<std::uint8_t>;

// n nodes, each with a rule of k random inputs (a random truth table
// written as a disjunction of minterms), or, with probability noRule, no
// rule; initial values as given (default all Random). The test support's
// generator (RandomNetwork.h).
inline Network randomNetwork(std::size_t n, std::size_t k, std::uint32_t seed, double noRule = 0.0,
                             std::vector<Init> inits = {}) {
  RandomNetworkSpec spec;
  spec.nodes = n;
  spec.inputs = k;
  spec.noRule = noRule;
  spec.inits = std::move(inits);
  return smc::engine::randomNetwork(spec, seed);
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
