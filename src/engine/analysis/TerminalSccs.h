// TerminalSccs: the attractors of the asynchronous schemes, the terminal
// strongly connected components of the state graph whose edges are every
// successor a scheme reaches with positive probability:
//   single: one node updated (BoolNet's "asynchronous"): x with node k
//           set to its next value, for every k that changes;
//   async:  every node once, in any order: found by a search over the
//           pairs (nodes updated so far, state so far), each pair seen
//           once, so the cost follows the distinct intermediate states,
//           not the n! orders; only the nodes that can change within the
//           step are searched over (those downstream, through the rules'
//           inputs, of a node whose update changes x: every other node
//           keeps its inputs and its value whenever it is updated), and a
//           node whose next value is already final and that changes
//           nothing or is read by no node still to update is taken alone
//           (it commutes with the rest);
//   sync:   the one synchronous successor.
// Self-loops are left out: they never join or leave a component.
//
// The components are found by Tarjan's algorithm (R. E. Tarjan, SIAM J.
// Comput. 1(2):146-160, 1972) written with an explicit stack, so the depth
// of the search is not bounded by the call stack; a component is terminal
// when no edge from its states reaches a component finished before it.
#ifndef SMC_ENGINE_ANALYSIS_TERMINALSCCS_H
#define SMC_ENGINE_ANALYSIS_TERMINALSCCS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "StateSpace.h"

namespace smc::engine::analysis {

// The successors of x under scheme (x itself left out), into out
// (cleared first), ascending. False when the async search would pass more
// than budget (updated, state) pairs (out is then incomplete).
bool successors(const StateSpace &space, Scheme scheme, Code x, std::vector<Code> &out,
                std::uint64_t budget = ~std::uint64_t{0});

struct SccResult {
  // Each terminal component's states, ascending; the components by their
  // smallest state.
  std::vector<std::vector<Code>> attractors;
  std::uint64_t explored = 0; // states visited
  bool complete = true;       // false: stopped at maxStates
};

// The terminal components reachable from roots, visiting at most
// maxStates states, and at most maxStates search pairs for the async
// successors of each (an incomplete result lists what it finished).
SccResult terminalSccs(const StateSpace &space, Scheme scheme, const std::vector<Code> &roots,
                       std::uint64_t maxStates);

// The largest numbers of moving nodes of the exact searches from every
// start state.
constexpr unsigned maxSingleMoving = 25;
constexpr unsigned maxAsyncMoving = 14;
// The most nodes that can change that the exact search of scheme takes:
// maxSyncMoving (SyncAttractors.h), maxSingleMoving or maxAsyncMoving.
unsigned maxExactMoving(Scheme scheme);

// Every terminal component reachable from the start states; error when the
// space is larger than the scheme's exact size. Under async the successor
// sets of every state are found first, on T threads.
struct ExactSccResult {
  SccResult sccs;
  std::uint64_t starts = 0;
  std::optional<std::string> error;
};
ExactSccResult exactTerminalSccs(const StateSpace &space, Scheme scheme, unsigned threads = 1);

} // namespace smc::engine::analysis

#endif
