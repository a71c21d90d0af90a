// SteadyStates: every state x with f(x) = x, which is a steady state under
// every update scheme, for networks of any size: the condition is written
// as clauses (each rule tree in Tseitin's encoding, G. S. Tseitin, 1968,
// one variable per node and per And/Or, and node <-> rule for each node
// with a rule; the nodes the start states hold constant as unit clauses)
// and solved by CryptoMiniSat (M. Soos), each solution blocked by a clause
// over the nodes until none is left. Cycles and complex attractors are not
// covered.
#ifndef SMC_ENGINE_ANALYSIS_STEADYSTATES_H
#define SMC_ENGINE_ANALYSIS_STEADYSTATES_H

#include <cstdint>
#include <vector>

#include "Network.h"
#include "StateSpace.h"

namespace smc::engine::analysis {

struct SteadyResult {
  // One 0/1 byte per node, model order; ordered by the state's code (the
  // last node the most significant).
  std::vector<std::vector<std::uint8_t>> states;
  bool complete = true; // false: stopped at the limit
};

// The steady states of net with the held nodes of space at their values,
// at most limit of them.
SteadyResult steadyStates(const Network &net, const StateSpace &space, std::uint64_t limit);

// Codes before: a is below b as state codes.
bool stateBefore(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b);

} // namespace smc::engine::analysis

#endif
