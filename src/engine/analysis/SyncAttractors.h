// SyncAttractors: every attractor of the synchronous map reached from the
// start states of a StateSpace, with its states in order around the cycle
// and its basin (the number of start states whose trajectory ends in it),
// exactly, on T threads, with a result that does not depend on T or on
// the schedule.
//
// Two passes over the start states, each thread taking chunks of them:
//   1. discovery, two bits per state of the space (untouched, on a walk,
//      done): a walk marks the states it passes until it meets a done state
//      (whose attractor is known) or a marked one (its own path or
//      another's); there it finds the cycle ahead by Brent's algorithm
//      (R. P. Brent, BIT 20:176-184, 1980), registers it by its smallest
//      code, and marks its path done;
//   2. basins, w bits per state (w the smallest of 1, 2, 4, 8, 16, 32 that
//      numbers every attractor, 0 for unknown): the cycles' states are
//      labelled first, so every walk ends at a labelled state, whose label
//      it writes on its path and counts for its start.
// Labels are only ever set to the one value the state's trajectory
// decides, so concurrent walks agree. The memory is 2^moving states times
// max(2, w) bits (a 30-node space with fewer than 16 attractors: 512 MiB).
#ifndef SMC_ENGINE_ANALYSIS_SYNCATTRACTORS_H
#define SMC_ENGINE_ANALYSIS_SYNCATTRACTORS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "StateSpace.h"

namespace smc::engine::analysis {

struct SyncAttractor {
  std::vector<Code> cycle; // from its smallest code, in update order
  std::uint64_t basin = 0; // start states leading to it
};

struct SyncResult {
  std::vector<SyncAttractor> attractors; // by smallest code
  std::uint64_t starts = 0;
  std::optional<std::string> error;      // the space is too large
};

// The largest number of moving nodes the exact search takes.
constexpr unsigned maxSyncMoving = 32;

SyncResult syncAttractors(const StateSpace &space, unsigned threads);

} // namespace smc::engine::analysis

#endif
