// The attractors of a network under synchronous updating, with their
// basins, found exhaustively: from every initial state the model allows
// (each Random node free, every other node at its value) the trajectory of
// syncSuccessor is followed until it meets a state already labelled; a
// trajectory that meets itself has found a new cycle. Every state is
// visited once, so the cost is the number of states reached times the cost
// of one step. This is the reference that BoolNet's
// getAttractors(type = "synchronous") is checked against.
#ifndef SMC_ENGINE_FORMATS_ATTRACTORS_H
#define SMC_ENGINE_FORMATS_ATTRACTORS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Network.h"

namespace smc::engine::formats {

// A state as bits: node i is bit i.
using StateCode = std::uint64_t;

struct Attractor {
  // The cycle in update order, starting at its smallest code; one state for
  // a steady state.
  std::vector<StateCode> cycle;
  // How many initial states lead to it (the cycle's own included).
  std::uint64_t basin = 0;
};

struct AttractorResult {
  std::vector<Attractor> attractors; // ordered by their first state's code
  std::optional<std::string> error;  // too many nodes or free nodes
};

// At most 64 nodes and maxFree Random nodes.
AttractorResult syncAttractors(const Network &net, int maxFree = 24);

StateCode encode(const std::vector<std::uint8_t> &state);
std::vector<std::uint8_t> decode(StateCode code, std::size_t nodes);

} // namespace smc::engine::formats

#endif
