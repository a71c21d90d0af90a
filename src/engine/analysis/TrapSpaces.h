// TrapSpaces: the minimal trap spaces of a network, for networks of any
// size. A subspace (some nodes fixed at values, the others free) is a trap
// space when no update leaves it: every fixed node's rule gives its value
// on every state of the subspace. Under the asynchronous updates every
// minimal trap space holds at least one attractor. The nodes a StateSpace
// holds are fixed at their values.
//
// The condition is written for a SAT solver as in H. Klarner, A. Bockmayr,
// H. Siebert, "Computing maximal and minimal trap spaces of Boolean
// networks", Natural Computing 14(4):535-544, 2015: a rule is constant b on
// a subspace exactly when one prime implicant of the rule (b = 1) or of its
// negation (b = 0) has all its literals fixed in the subspace. Two
// variables per node (fixed at 1, fixed at 0, never both); the primes of
// each rule from its truth table over its inputs (at most 16), by the
// ternary table of implicants. CryptoMiniSat (M. Soos) finds a trap space,
// which is shrunk (a trap space inside it that fixes one more node) until
// none is left, so it is minimal; then every trap space that contains it is
// excluded and the search goes on until none is left.
#ifndef SMC_ENGINE_ANALYSIS_TRAPSPACES_H
#define SMC_ENGINE_ANALYSIS_TRAPSPACES_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Network.h"
#include "StateSpace.h"

namespace smc::engine::analysis {

// The most inputs a rule may read here.
constexpr unsigned maxTrapRuleInputs = 16;

struct TrapSpaceResult {
  // One character per node, model order: '0' or '1' fixed, '*' free;
  // sorted.
  std::vector<std::string> spaces;
  bool complete = true;             // false: stopped at the limit
  std::optional<std::string> error; // a rule reads too many nodes
};

// The minimal trap spaces of net with the held nodes of space fixed, at
// most limit of them.
TrapSpaceResult minimalTrapSpaces(const Network &net, const StateSpace &space, std::uint64_t limit);

} // namespace smc::engine::analysis

#endif
