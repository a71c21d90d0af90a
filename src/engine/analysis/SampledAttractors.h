// SampledAttractors: the attractors that runs of a scheme reach from
// random start states, for networks beyond the exact sizes. Run i starts
// from the start states with FastRandom::forSample(seed, i) (each free
// node one getrandbits(1), in order) and follows the scheme (single: a
// moving node drawn uniformly; async: the moving nodes in a shuffled
// order; sync: the map). At steps 0, 1, 3, 7, ..., 2^j - 1 the set of
// states reachable from the current state is explored (TerminalSccs, at
// most min(256 * 2^j, maxStates) states); when that exploration is complete and holds
// exactly one terminal component, the run reaches that component with
// probability 1, and that is its attractor. A run that has not settled
// after maxSteps steps is counted as unsettled. The outcome of run i
// depends on (seed, i) alone, so the counts do not depend on the threads.
// The list holds only the attractors some run reached. The runs may be
// dealt out (offset, stride: the runs offset, offset + stride, ... below
// samples) to several searches, one per process of an MPI job, whose
// results mergeSamples adds up into those of one search of all the runs.
#ifndef SMC_ENGINE_ANALYSIS_SAMPLEDATTRACTORS_H
#define SMC_ENGINE_ANALYSIS_SAMPLEDATTRACTORS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "StateSpace.h"

namespace smc::engine::analysis {

struct SampleOptions {
  Scheme scheme = Scheme::Sync;
  std::uint64_t samples = 0;
  std::uint64_t seed = 0;
  std::uint64_t maxStates = 100000;
  std::uint64_t maxSteps = std::uint64_t{1} << 20;
  unsigned threads = 1;
  // This search's share of the runs 0 .. samples - 1.
  std::uint64_t offset = 0, stride = 1;
};

struct SampledAttractor {
  std::vector<Code> states; // ascending; a sync cycle in update order from its smallest
  std::uint64_t reached = 0;
};

struct SampleResult {
  std::vector<SampledAttractor> attractors; // by smallest state
  std::uint64_t unsettled = 0;
  std::optional<std::string> error;
};

SampleResult sampleAttractors(const StateSpace &space, const SampleOptions &options);

// The results of searches of disjoint shares of the runs as one: the
// attractors by smallest state with their runs added up, and the
// unsettled runs added up; the first error, if any.
SampleResult mergeSamples(const std::vector<SampleResult> &parts);

} // namespace smc::engine::analysis

#endif
