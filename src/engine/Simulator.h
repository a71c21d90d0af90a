// Simulator: runs a Program with any generator offering random() and
// getrandbits(k) (PyRandom for runs identical to boolsim's, FastRandom for
// sampling), in the draw order of sim/boolsim/schemes.py:
//   0. with a table of start states (Network::starts), one random() that
//      chooses its row (Program::startRow); the table's nodes start there;
//   1. getrandbits(1) for every node with a Random initial value, in node
//      order (a fixed node draws its bit too, and keeps its fixed value);
//   2. per step, the scheme's draws: async shuffles the order of the
//      updates (Fisher-Yates from the last position down to 1, each
//      j = randbelow(i + 1), on a list that persists from step to step);
//      single draws the updated node with randbelow(n); sync draws none;
//   3. then random() < p for every node with noise p > 0, in node order,
//      negating the node when it holds, unless the node is held (its draw
//      is made all the same, so that the other draws keep their places).
// A node without a rule is compiled as the identity, so no update
// branches on it. runFrom continues a run from a given state and step (the
// clones of importance splitting); it starts the async order list afresh as
// 0, 1, ..., n-1 rather than copying the list of the run it continues: the
// list is reshuffled in full (a uniform permutation whatever it held) before
// it is used at every step, so it carries nothing into the future and the
// continued run has the original's distribution. A Simulator owns the scratch of one thread: nothing is allocated per run
// or per step.
#ifndef SMC_ENGINE_SIMULATOR_H
#define SMC_ENGINE_SIMULATOR_H

#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "Program.h"
#include "PyRandom.h"

namespace smc::engine {

// Whether every value that a node takes shows in the states of a run, so
// that a run in which a node keeps one value throughout is, draw for draw,
// the run with that node held there (a knock-out's run is the unmodified
// model's wherever the node stayed 0). Not under async updating with noise
// on the node: its rule's value, read by the nodes updated after it in the
// step, can be flipped back before the step's state.
inline bool showsEveryValue(Scheme scheme, bool noisy) {
  switch (scheme) {
  case Scheme::Sync:
  case Scheme::Single:
    return true;
  case Scheme::Async:
    return !noisy;
  }
  return false;
}

class Simulator {
public:
  explicit Simulator(const Program &p)
      : p_(p), state_(p.size()), next_(p.size()), order_(p.size()), stack_(p.stackDepth()) {}

  // One run: visit(t, state) sees the state of every step t = 0, 1, ...,
  // steps (state: one 0/1 byte per node) and returns false to end the run
  // there. Returns the last step visited.
  template <class Rng, class Visit> std::uint64_t run(Rng &generator, Visit &&visit) {
    // The run draws from a local copy, handed back at the end: the state
    // bytes may alias anything, and a generator behind a reference would
    // be reloaded after every write of a node.
    Rng rng = generator;
    std::uint64_t last = runWith(rng, visit);
    generator = rng;
    return last;
  }

  // Continues a run from `state` (one 0/1 byte per node) at step `from`:
  // visit sees steps from + 1, ..., steps. Returns the last step visited
  // (from when there is none).
  template <class Rng, class Visit>
  std::uint64_t runFrom(Rng &generator, const std::uint8_t *state, std::uint64_t from,
                        Visit &&visit) {
    Rng rng = generator;
    std::copy(state, state + p_.size(), state_.data());
    std::iota(order_.begin(), order_.end(), 0u);
    std::uint64_t last = stepsFrom(rng, visit, from);
    generator = rng;
    return last;
  }

private:
  template <class Rng, class Visit> std::uint64_t runWith(Rng &rng, Visit &visit) {
    std::uint8_t *s = state_.data();
    std::copy(p_.initial().begin(), p_.initial().end(), s);
    if (p_.hasStartTable()) {
      const std::uint8_t *row = p_.startValues(p_.startRow(rng.random()));
      for (std::size_t c = 0; c < p_.tableNodes().size(); ++c)
        s[p_.tableNodes()[c]] = row[c];
    }
    for (std::uint32_t i : p_.randomInitial())
      s[i] = static_cast<std::uint8_t>(rng.getrandbits(1));
    for (std::uint32_t i : p_.drawnAndFixed())
      s[i] = p_.initial()[i];
    if (!visit(std::uint64_t{0}, static_cast<const std::uint8_t *>(s)))
      return 0;
    std::iota(order_.begin(), order_.end(), 0u);
    return stepsFrom(rng, visit, 0);
  }

  // The steps after `from`, on state_.
  template <class Rng, class Visit>
  std::uint64_t stepsFrom(Rng &rng, Visit &visit, std::uint64_t from) {
    const std::size_t n = p_.size();
    std::uint8_t *s = state_.data();
    const auto &flips = p_.flips();
    const std::uint64_t steps = p_.steps();
    const Scheme scheme = p_.scheme();
    if (from >= steps)
      return from;
    // The steps below test the schemes in turn, the last one (single) by
    // elimination, which measured faster here than a switch in the loop.
    // This switch names every scheme, so that a new one does not compile
    // until its step is written here.
    switch (scheme) {
    case Scheme::Sync:
    case Scheme::Async:
    case Scheme::Single:
      break;
    }
    for (std::uint64_t t = from + 1; t <= steps; ++t) {
      if (scheme == Scheme::Sync) {
        p_.syncStep(s, next_.data(), stack_.data());
        std::swap(state_, next_);
        s = state_.data();
      } else if (scheme == Scheme::Async) {
        std::uint32_t *order = order_.data();
        for (std::size_t i = n ? n - 1 : 0; i > 0; --i) {
          std::uint32_t j = randbelow(rng, static_cast<std::uint32_t>(i + 1));
          std::swap(order[i], order[j]);
        }
        for (std::size_t k = 0; k < n; ++k) {
          std::uint32_t i = order[k];
          s[i] = p_.eval(i, s, stack_.data());
        }
      } else if (n > 0) {
        std::uint32_t i = randbelow(rng, static_cast<std::uint32_t>(n));
        s[i] = p_.eval(i, s, stack_.data());
      }
      for (const auto &[i, mask, q] : flips)
        if (rng.random() < q)
          s[i] ^= mask;
      if (!visit(t, static_cast<const std::uint8_t *>(s)))
        return t;
    }
    return steps;
  }

  const Program &p_;
  std::vector<std::uint8_t> state_, next_;
  std::vector<std::uint32_t> order_;
  std::vector<std::uint8_t> stack_;
};

} // namespace smc::engine

#endif
