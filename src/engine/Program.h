// Program: a network compiled for simulation with the settings of one run.
// Each rule becomes a truth table over its distinct input nodes (the row
// index gathered from their 0/1 bytes, one 64-bit word inline for up to six
// inputs), or, above maxTableInputs inputs, a flat postfix program. The
// states are one byte per node. Simulator.h runs a Program.
//
// For the synchronous step, where the order of the updates does not
// matter, the rules of at most six inputs are also kept grouped by their
// number of inputs k (a node without a rule, or with a constant one, as a
// rule of one input over itself): each group is a loop of exactly k reads
// per rule over packed input indices, with no branch and no unused read.
#ifndef SMC_ENGINE_PROGRAM_H
#define SMC_ENGINE_PROGRAM_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Network.h"

namespace smc::engine {

// What the command line may put above the file's settings; noise replaces
// the global and every per-node rate.
struct Overrides {
  std::optional<std::uint64_t> steps;
  std::optional<Scheme> scheme;
  std::optional<double> noise;
};

// The settings of one run, every one decided.
struct RunSettings {
  std::uint64_t steps = 0;
  Scheme scheme = Scheme::Sync;
  std::vector<double> noise;   // flip probability per node, 0 for none
};

// The error of a model that sets no horizon when no override gives one.
extern const char *const noHorizonMessage;

// The file's settings under the overrides (defaults: sync, no noise).
// False, with the message, when there is no horizon.
bool resolveSettings(const Network &net, const Overrides &over, RunSettings &run,
                     std::string &error);

class Program {
public:
  // Rules over more distinct inputs run as postfix programs.
  static constexpr unsigned maxTableInputs = 16;

  Program(const Network &net, const RunSettings &run);

  struct Rule {
    // Small: a table of at most six inputs, inline (a node without a rule
    // is the identity over itself, so that updating it changes nothing).
    enum class Kind : std::uint8_t { Small, Table, Postfix } kind = Kind::Small;
    bool keep = true;           // the node has no rule
    std::uint32_t inputCount = 0;
    std::uint32_t inputs = 0;   // offset into inputs_ (Table, > 6 inputs)
    std::uint32_t start = 0;    // offset into tables_ (Table, > 6 inputs) or ops_ (Postfix)
    std::uint32_t length = 0;   // number of ops (Postfix)
    // Small: the table over six reads of the inputs (the first input read
    // again where there are fewer), and the six nodes read (networks of at
    // most 65536 nodes; larger ones use Table).
    std::uint64_t small = 0;
    std::uint64_t packedLo = 0;  // reads 0 to 3, 16 bits each
    std::uint32_t packedHi = 0;  // reads 4 and 5
  };

  struct Op {
    enum class Code : std::uint8_t { Var, Const, Not, And, Or } code;
    std::uint32_t arg;  // node, constant, or operand count
  };

  std::size_t size() const { return rules_.size(); }
  std::uint64_t steps() const { return steps_; }
  Scheme scheme() const { return scheme_; }
  const std::vector<std::string> &names() const { return names_; }
  // Fixed initial values (0/1) and the nodes drawn at random, in order.
  const std::vector<std::uint8_t> &initial() const { return initial_; }
  const std::vector<std::uint32_t> &randomInitial() const { return randomInitial_; }
  // The fixed nodes among randomInitial(): their bit is drawn, then the
  // node is set back to its initial() value.
  const std::vector<std::uint32_t> &drawnAndFixed() const { return drawnAndFixed_; }
  // The table of start states (Network::starts), its fixed nodes left out:
  // the nodes it sets, their values row after row, and the running sums of
  // the weights; empty without a table.
  const std::vector<std::uint32_t> &tableNodes() const { return tableNodes_; }
  bool hasStartTable() const { return !tableSums_.empty(); }
  // The row that a draw u of random() chooses: the first whose running sum
  // exceeds u times the total, else the last of a weight above 0 (u * total
  // may round up to the total).
  std::size_t startRow(double u) const {
    const double target = u * tableSums_.back();
    for (std::size_t k = 0; k < tableSums_.size(); ++k)
      if (tableSums_[k] > target)
        return k;
    return lastWeighted_;
  }
  const std::uint8_t *startValues(std::size_t row) const {
    return tableValues_.data() + row * tableNodes_.size();
  }
  // Every node with noise, by node index: a draw below probability xors
  // the node with mask (0 for a held node, whose draw changes nothing).
  struct Flip {
    std::uint32_t node;
    std::uint8_t mask; // in the padding before probability: 16 bytes a flip
    double probability;
  };
  const std::vector<Flip> &flips() const { return flips_; }
  bool hasRule(std::size_t i) const { return !rules_[i].keep; }
  // The deepest stack of a postfix rule (the simulator's scratch size).
  std::size_t stackDepth() const { return stackDepth_; }

  // The next value of node i on state s (its own value for a node without
  // a rule); stack holds stackDepth() bytes.
  bool eval(std::size_t i, const std::uint8_t *s, std::uint8_t *stack) const {
    const Rule &r = rules_[i];
    if (r.kind == Rule::Kind::Small) {
      // Always six reads, without branches: a rule of fewer inputs reads
      // its first input again, and its table ignores the repeats. The six
      // node indices come packed in two words.
      const std::uint64_t lo = r.packedLo;
      const std::uint32_t hi = r.packedHi;
      std::uint32_t row = std::uint32_t{s[lo & 0xFFFF]} | std::uint32_t{s[(lo >> 16) & 0xFFFF]} << 1 |
                          std::uint32_t{s[(lo >> 32) & 0xFFFF]} << 2 |
                          std::uint32_t{s[lo >> 48]} << 3 | std::uint32_t{s[hi & 0xFFFF]} << 4 |
                          std::uint32_t{s[hi >> 16]} << 5;
      return (r.small >> row) & 1u;
    }
    if (r.kind == Rule::Kind::Table) {
      const std::uint32_t *in = inputs_.data() + r.inputs;
      std::uint32_t row = 0;
      for (std::uint32_t k = 0; k < r.inputCount; ++k)
        row |= std::uint32_t{s[in[k]]} << k;
      return (tables_[r.start + (row >> 6)] >> (row & 63u)) & 1u;
    }
    return runPostfix(r, s, stack);
  }

  // The synchronous successor of state s into x (x != s): every node's
  // next value from s.
  void syncStep(const std::uint8_t *s, std::uint8_t *x, std::uint8_t *stack) const {
    syncGroup<1>(groups_[0], s, x);
    syncGroup<2>(groups_[1], s, x);
    syncGroup<3>(groups_[2], s, x);
    syncGroup<4>(groups_[3], s, x);
    syncGroup<5>(groups_[4], s, x);
    syncGroup<6>(groups_[5], s, x);
    for (std::uint32_t i : wide_)
      x[i] = eval(i, s, stack);
  }

private:
  // The rules of k inputs: rule r writes node nodes[r] from the bits of
  // inputs[k r .. k r + k - 1] through tables[r].
  struct Group {
    std::vector<std::uint32_t> nodes;
    std::vector<std::uint32_t> inputs;
    std::vector<std::uint64_t> tables;
  };
  template <int K> static void syncGroup(const Group &g, const std::uint8_t *s, std::uint8_t *x) {
    const std::uint32_t *in = g.inputs.data();
    const std::uint64_t *table = g.tables.data();
    const std::uint32_t *node = g.nodes.data();
    for (std::size_t r = 0, m = g.nodes.size(); r < m; ++r, in += K) {
      std::uint32_t row = s[in[0]];
      for (int k = 1; k < K; ++k)
        row |= std::uint32_t{s[in[k]]} << k;
      x[node[r]] = static_cast<std::uint8_t>((table[r] >> row) & 1u);
    }
  }
  void group(std::uint32_t node, const std::vector<std::uint32_t> &inputs, std::uint64_t table);

  bool runPostfix(const Rule &r, const std::uint8_t *s, std::uint8_t *stack) const;

  std::vector<std::string> names_;
  std::vector<Rule> rules_;
  std::vector<std::uint32_t> inputs_;
  std::vector<std::uint64_t> tables_;
  std::vector<Op> ops_;
  std::vector<std::uint8_t> initial_;
  std::vector<std::uint32_t> randomInitial_;
  std::vector<std::uint32_t> drawnAndFixed_;
  std::vector<std::uint32_t> tableNodes_;
  std::vector<std::uint8_t> tableValues_;
  std::vector<double> tableSums_;
  std::size_t lastWeighted_ = 0;
  std::vector<Flip> flips_;
  Group groups_[6];
  std::vector<std::uint32_t> wide_;  // nodes whose rules read more than six inputs
  std::uint64_t steps_;
  Scheme scheme_;
  std::size_t stackDepth_ = 1;
};

} // namespace smc::engine

#endif
