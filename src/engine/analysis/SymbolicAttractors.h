// SymbolicAttractors: every attractor reached from the start states of a
// network of any size, under each scheme, with the state sets as binary
// decision diagrams (BuDDy, J. Lind-Nielsen; single-threaded, so one search
// runs at a time in a process). The moving nodes of a StateSpace are the
// variables; a held node is its constant.
//
//   single: x goes to x with one moving node k set to f_k(x). Each node's
//           step is applied to a set on its own (no relation BDD: the
//           cofactors on x_k), and reachability is saturated: the node
//           steps are applied from the last in the BDD order up, back to
//           the last after every one that adds states (as in AEON, below).
//   async:  every node once in some order. The one-step image of a set X
//           is the reachability over pairs (state, nodes updated so far)
//           from (X, none) to (y, all), one node at a time, with a second
//           variable per node for "updated"; the preimage runs the same
//           rounds backwards from (Y, all) to (x, none).
//   sync:   the one synchronous successor, its image by the partitioned
//           relation x'_k <-> f_k(x) with early quantification (each x_j
//           quantified after the last part that reads it), its preimage by
//           composition. The attractors are the cycles of the limit set:
//           the reachable set mapped forward until it no longer shrinks.
//
// Colours (single, async): an input (a moving node whose rule is itself)
// never changes, so the space splits into one independent part per
// combination of the inputs' values, its colour, as in AEON's coloured
// sets (Beneš et al., below). The inputs come first in the initial BDD
// order, and the search below runs on every colour at once: one pivot per
// colour (its smallest state, found by quantification, which holds in any
// variable order), and a colour is done once its pivot's forward set stays
// inside its backward set. Each colour's terminal component is split off
// at the end, so the result is the same list as a colour-by-colour search.
// The variables are reordered by sifting (R. Rudell, "Dynamic variable
// ordering for ordered binary decision diagrams", ICCAD 1993) as the table
// grows, each node's two variables one block.
//
// Terminal components (single, async): the decomposition of Xie and
// Beerel (A. Xie, P. A. Beerel, "Implicit enumeration of strongly
// connected components and an application to formal verification", IEEE
// TCAD 19(10):1225-1230, 2000) in its bottom-component form, as in J.
// Beneš, L. Brim, S. Pastva, D. Šafránek, "Computing bottom SCCs
// symbolically using transition guided reduction", CAV 2021, LNCS 12759
// (whose saturation order the single scheme's reachability follows; its
// transition guided reduction is not done here). In a forward-closed
// universe U: from a pivot v, its forward set F; while F leaves v's
// backward set B (inside F), F \ B is forward-closed and holds a terminal
// component, so a pivot there replaces v; once F stays inside B, F is a
// terminal component, its basin (backward set in U) is taken out of U, and
// what is left is forward-closed again. Each pivot is first moved by a
// random walk of 8n + 64 steps on the rules (a fixed seed): a walk that
// long mostly ends inside an attractor, whose forward set is small, where
// the forward set of an arbitrary state is costly to build (with colours:
// each colour's pivot, while the walks take at most 2^20 steps in all;
// beyond, the smallest states unwalked). The walk only
// chooses where the search looks; the attractors found do not depend on
// it, and they are listed by their smallest state.
//
// Limits: the BDD node table grows to at most maxNodes nodes (about 20
// bytes each, plus the operation caches); a search that needs more stops
// with one error that names the option lifting it. Nothing here prints.
#ifndef SMC_ENGINE_ANALYSIS_SYMBOLICATTRACTORS_H
#define SMC_ENGINE_ANALYSIS_SYMBOLICATTRACTORS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Network.h"

namespace smc::engine::analysis {

// The default node limit of the BDD table: 2^24 nodes, about 500 MB with
// the caches.
constexpr std::uint64_t defaultBddNodes = std::uint64_t{1} << 24;
// The largest limit BuDDy takes (its node numbers are ints).
constexpr std::uint64_t maxBddNodes = 2147483647;

struct SymbolicOptions {
  Scheme scheme = Scheme::Single;
  std::uint64_t maxNodes = defaultBddNodes;
  // An attractor of at most this many states has them listed.
  std::uint64_t listStates = 0;
  // single and async: the BDD variables reordered by sifting as the
  // tables grow (R. Rudell, ICCAD 1993), each node's two variables one block.
  bool reorder = true;
  // The option named in the error when maxNodes is reached.
  std::string nodesOption = "--bdd-nodes";
};

struct SymbolicAttractor {
  // One character per node, model order: '0' or '1' for a node constant in
  // the attractor, '*' for one that takes both values.
  std::string pattern;
  double size = 0; // its number of states
  // Its states (0/1 per node, model order) when size <= listStates:
  // ascending by code (node i is bit i), a sync cycle in update order from
  // its smallest state.
  std::vector<std::string> states;
  bool listed = false;
};

struct SymbolicResult {
  std::vector<SymbolicAttractor> attractors; // by smallest state (code order)
  double starts = 0;                         // start states
  std::uint64_t peakNodes = 0;               // BDD nodes in use at the end
  std::uint64_t reorderings = 0;             // variable reorderings done
  std::optional<std::string> error;          // the node limit was reached
};

// The attractors of net reached from the start states start (one entry per
// node: Random free, the others at their value), held nodes as StateSpace
// finds them.
SymbolicResult symbolicAttractors(const Network &net, const std::vector<Init> &start,
                                  const SymbolicOptions &options);

} // namespace smc::engine::analysis

#endif
