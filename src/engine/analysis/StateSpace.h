// StateSpace: a network's noise-free dynamics over the nodes that can
// change, the common ground of every attractor search. The start states
// are given from outside (one Init per node: Random nodes free, the others
// at their value); a node that is not free and whose rule, under the
// values of the other such nodes, always gives its own value is held
// constant from every start state (the greatest fixpoint of that
// condition, found with three-valued evaluation, so it is sound), and is
// left out. The remaining "moving" nodes are the bits of a state code
// (moving node k is bit k), so a search sees 2^moving states at most.
// Each moving node's rule, with the constants put in, is a truth table
// over its moving inputs (up to tableInputs of them) or, above, the
// expression tree evaluated on the code.
#ifndef SMC_ENGINE_ANALYSIS_STATESPACE_H
#define SMC_ENGINE_ANALYSIS_STATESPACE_H

#include <cstdint>
#include <string>
#include <vector>

#include "Network.h"

namespace smc::engine::analysis {

using Code = std::uint64_t;

class StateSpace {
public:
  static constexpr unsigned tableInputs = 16;
  // Codes are 64-bit words.
  static constexpr std::size_t maxMoving = 64;

  // The start states of a network as it stands: each node's own initial
  // value (Random free).
  static std::vector<Init> modelStarts(const Network &net);

  // The space of net from the start states start (one entry per node).
  StateSpace(const Network &net, const std::vector<Init> &start);

  std::size_t nodes() const { return nodeCount_; }
  // The moving nodes, as node indices in code bit order.
  const std::vector<std::uint32_t> &moving() const { return moving_; }
  // The held nodes' values by node index (meaningless for moving nodes).
  const std::vector<std::uint8_t> &held() const { return held_; }
  // True when the codes can carry every moving node.
  bool codable() const { return moving_.size() <= maxMoving; }

  // The start states: base() with any subset of freeMask() set.
  Code base() const { return base_; }
  Code freeMask() const { return freeMask_; }
  unsigned freeCount() const { return freeCount_; }
  // Start number j (0 <= j < 2^freeCount) as a code: j's bits deposited
  // into the free positions, in order.
  Code start(std::uint64_t j) const;

  // The next value of moving node k on state x.
  bool next(Code x, std::size_t k) const {
    const Rule &r = rules_[k];
    if (r.kind == Rule::Kind::Table) {
      std::uint32_t row = 0;
      const std::uint8_t *in = inputs_.data() + r.first;
      for (std::uint32_t i = 0; i < r.count; ++i)
        row |= static_cast<std::uint32_t>((x >> in[i]) & 1u) << i;
      return (tables_[r.table + (row >> 6)] >> (row & 63u)) & 1u;
    }
    return evalTree(r.tree, x);
  }
  // The synchronous successor of x.
  Code syncNext(Code x) const {
    Code y = 0;
    for (std::size_t k = 0, m = rules_.size(); k < m; ++k)
      y |= static_cast<Code>(next(x, k)) << k;
    return y;
  }
  // The moving nodes whose rules read moving node k, and those that node
  // k's rule reads.
  Code readers(std::size_t k) const { return readers_[k]; }
  Code inputs(std::size_t k) const { return inputMask_[k]; }
  // The moving nodes whose update changes x (bit k: node k).
  Code unstable(Code x) const { return syncNext(x) ^ x; }

  // The whole state (one 0/1 byte per node, model order) of code x.
  std::vector<std::uint8_t> expand(Code x) const;
  // "0101...", one character per node in model order.
  std::string text(Code x) const;

private:
  struct Rule {
    enum class Kind : std::uint8_t { Table, Tree } kind = Kind::Table;
    std::uint32_t first = 0, count = 0; // inputs (Table)
    std::uint32_t table = 0;            // offset into tables_ (Table)
    Expr tree;                          // over moving indices (Tree)
  };
  static bool evalTree(const Expr &e, Code x);

  std::size_t nodeCount_ = 0;
  std::vector<std::uint32_t> moving_;
  std::vector<std::uint8_t> held_;
  std::vector<Rule> rules_;
  std::vector<std::uint8_t> inputs_;
  std::vector<std::uint64_t> tables_;
  std::vector<Code> readers_, inputMask_;
  Code base_ = 0, freeMask_ = 0;
  unsigned freeCount_ = 0;
};

} // namespace smc::engine::analysis

#endif
