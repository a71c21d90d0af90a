// ExactReach: the exact probability of a bounded reachability property of a
// small network under the simulator's semantics (Simulator.h), for checking
// estimators of rare events against the true value. The state distribution
// is propagated forward step by step over all 2^n states in long double,
// with the target absorbing: at each step t in [a, b] the mass on states
// where psi holds is added to the result and removed, and the mass on
// states where phi fails is removed (a path that fails phi before psi can
// no longer satisfy the until). `F[a,b] psi` is `true U[a,b] psi`.
//
// One step is the scheme's update followed by the noise: sync applies every
// rule to the old state; async applies the rules in place in a uniformly
// random order (a uniform permutation is a uniform choice of the next node
// among those not yet updated, so the kernel is the sum over these choices,
// merged by (nodes updated, state)); single updates one node chosen
// uniformly among all n; then every node that is not held flips with its
// own probability, independently (a product kernel applied one node at a
// time). The initial distribution is uniform over the Random nodes that are
// not fixed. Only sums and products of probabilities occur, never a
// difference, so values down to 1e-300 keep their relative digits.
#ifndef SMC_TEST_EXACTREACH_H
#define SMC_TEST_EXACTREACH_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Program.h"

namespace smc::engine {

// A state predicate on (step, state: one 0/1 byte per node).
using StatePredicate = std::function<bool(std::uint64_t, const std::uint8_t *)>;

// phi U[a,b] psi; phi empty means true (the F forms).
struct ReachQuery {
  StatePredicate phi;
  StatePredicate psi;
  std::uint64_t from = 0; // a
  std::uint64_t to = 0;   // b
};

struct ExactResult {
  long double probability = 0;
  // The mean number of steps of a run that stops at its verdict: at the
  // first step where psi holds inside the window, or phi fails, or at
  // min(b, horizon) (a run is counted with the steps it simulates, so a
  // run that stops at step 0 counts 0).
  long double meanSteps = 0;
  std::optional<std::string> error;
};

// At most maxNodes nodes. The trace ends at the program's horizon, so
// steps past program.steps() are never reached (the finite-trace rule).
ExactResult exactReach(const Program &program, const ReachQuery &query, unsigned maxNodes = 16);

} // namespace smc::engine

#endif
