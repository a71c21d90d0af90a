// SyncAttractors: every attractor of the synchronous map reached from the
// start states of a StateSpace, with its states in order around the cycle
// and its basin (the number of start states whose trajectory ends in it),
// exactly, on T threads, with a result that does not depend on T or on
// the schedule.
//
// One pass over the start states, each thread taking chunks of them, with
// w label bits per state of the space (0: not known yet): a walk follows
// the trajectory until a labelled state, whose label it writes on its
// path, or, with Brent's cycle detection running along it (R. P. Brent,
// BIT 20:176-184, 1980), until it closes a cycle, which it registers by
// its smallest state (a new label) and writes on its path; the label found
// is counted for the walk's start. Labels are only ever set to the one
// value the state's trajectory decides, so concurrent walks agree (two
// walks into the same unlabelled states only repeat work), and the basins
// do not depend on the schedule; the labels are numbered in the order the
// attractors are found, and the result by smallest state. w starts at 4
// bits (15 attractors); a pass that finds more starts again with twice as
// many. The memory is 2^moving states times w bits (30 moving nodes and
// at most 15 attractors: 512 MiB).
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
  // A bound that ended the search: the attractors hold more than maxStates
  // states, or the labels of `width` bits would take `needed` bytes, more
  // than memory.
  enum class Limit { None, States, Memory } limit = Limit::None;
  unsigned width = 0;
  std::uint64_t needed = 0;
};

// The largest number of moving nodes the exact search takes.
constexpr unsigned maxSyncMoving = 32;

// The search, its attractors holding at most maxStates states in all (a
// cycle's length is counted before its states are kept) and its label
// array at most memory bytes (checked before each pass allocates it).
// Besides the labels it keeps 8 bytes per attractor state and per
// attractor and thread, and a walk's path of at most 2^16 states (a longer
// walk is retraced to label its states).
SyncResult syncAttractors(const StateSpace &space, unsigned threads,
                          std::uint64_t maxStates = ~std::uint64_t{0},
                          std::uint64_t memory = ~std::uint64_t{0});

} // namespace smc::engine::analysis

#endif
