// Compiling a network into truth tables and postfix programs (Program.h).
#include "Program.h"

#include <algorithm>

namespace smc::engine {

const char *const noHorizonMessage = "the model sets no horizon: add '@steps N'";

// Each setting is settled by precedence: the override, then the file, then a default. The horizon
// has no default, so it is checked first, and on failure run is left untouched.
bool resolveSettings(const Network &net, const Overrides &over, RunSettings &run,
                     std::string &error) {
  const Settings &s = net.settings;
  if (over.steps)
    run.steps = *over.steps;
  else if (s.steps)
    run.steps = *s.steps;
  else {
    error = noHorizonMessage;
    return false;
  }
  run.scheme = over.scheme ? *over.scheme : s.scheme ? *s.scheme : Scheme::Sync;
  run.noise.assign(net.nodes.size(), 0.0);
  for (std::size_t i = 0; i < net.nodes.size(); ++i) {
    // An override rate covers every node and skips the per-node lookup altogether.
    if (over.noise) {
      run.noise[i] = *over.noise;
      continue;
    }
    auto it = s.nodeNoise.find(net.nodes[i].name);
    // A per-node entry replaces the global rate rather than adding to it, even when it is 0. With
    // a global 0.01 and A at 0.2, A gets 0.2 and every other node 0.01.
    run.noise[i] = it != s.nodeNoise.end() ? it->second : s.noise.value_or(0.0);
  }
  return true;
}

namespace {

// Appends the distinct nodes in order of first appearance, which fixes the row bit of each input:
// B and (A or B) gives {B, A}, so B is bit 0 and A bit 1.
void collectInputs(const Expr &e, std::vector<std::uint32_t> &out) {
  if (e.op == Expr::Op::Var &&
      std::find(out.begin(), out.end(), static_cast<std::uint32_t>(e.var)) == out.end())
    out.push_back(static_cast<std::uint32_t>(e.var));
  for (const Expr &a : e.args)
    collectInputs(a, out);
}

// Appends the postfix form of e; returns the stack depth it needs.
std::size_t emit(const Expr &e, std::vector<Program::Op> &ops) {
  using Code = Program::Op::Code;
  switch (e.op) {
  case Expr::Op::Const:
    ops.push_back({Code::Const, e.value ? 1u : 0u});
    return 1;
  case Expr::Op::Var:
    ops.push_back({Code::Var, static_cast<std::uint32_t>(e.var)});
    return 1;
  case Expr::Op::Not: {
    std::size_t d = emit(e.args[0], ops);
    ops.push_back({Code::Not, 0});
    return d;
  }
  case Expr::Op::And:
  case Expr::Op::Or: {
    std::size_t depth = 0;
    // While operand i is computed, the results of the i operands before it already lie on the
    // stack. For a and (b or c), the second operand needs 2 on top of 1, so the depth is 3.
    for (std::size_t i = 0; i < e.args.size(); ++i)
      depth = std::max(depth, i + emit(e.args[i], ops));
    // The operand count travels with the op, since runPostfix must know how many values to fold.
    ops.push_back({e.op == Expr::Op::And ? Code::And : Code::Or,
                   static_cast<std::uint32_t>(e.args.size())});
    return depth;
  }
  }
  return 1;
}

// The expression on 64 states at once: bit j of value[v] is node v in
// state j.
std::uint64_t evaluateWord(const Expr &e, const std::vector<std::uint64_t> &value) {
  switch (e.op) {
  case Expr::Op::Const:
    return e.value ? ~0ull : 0ull;
  case Expr::Op::Var:
    return value[static_cast<std::size_t>(e.var)];
  case Expr::Op::Not:
    return ~evaluateWord(e.args[0], value);
  case Expr::Op::And: {
    // All ones is the neutral start for and, as 0 is for or below.
    std::uint64_t w = ~0ull;
    for (const Expr &a : e.args)
      w &= evaluateWord(a, value);
    return w;
  }
  case Expr::Op::Or: {
    std::uint64_t w = 0;
    for (const Expr &a : e.args)
      w |= evaluateWord(a, value);
    return w;
  }
  }
  return 0;
}

// Node indices fit the 16-bit fields of a Small rule.
constexpr std::size_t smallLimit = 65536;

// Needs six reads, each below 65536: a larger index would spill into the neighbouring field, and
// eval would read the wrong nodes.
void pack(Program::Rule &r, const std::vector<std::uint32_t> &reads) {
  r.packedLo = std::uint64_t{reads[0]} | std::uint64_t{reads[1]} << 16 |
               std::uint64_t{reads[2]} << 32 | std::uint64_t{reads[3]} << 48;
  r.packedHi = reads[4] | reads[5] << 16;
}

} // namespace

// Takes one to six inputs. The three vectors grow in step, because syncGroup finds a rule's inputs
// only by its position times k.
void Program::group(std::uint32_t node, const std::vector<std::uint32_t> &inputs,
                    std::uint64_t table) {
  Group &g = groups_[inputs.size() - 1];
  g.nodes.push_back(node);
  g.inputs.insert(g.inputs.end(), inputs.begin(), inputs.end());
  g.tables.push_back(table);
}

Program::Program(const Network &net, const RunSettings &run)
    : steps_(run.steps), scheme_(run.scheme) {
  const std::size_t n = net.nodes.size();
  rules_.resize(n);
  if (net.starts && !net.starts->rows.empty()) {
    const StartTable &t = *net.starts;
    std::vector<std::size_t> columns;
    // Columns of fixed nodes are dropped, so that a start row cannot overwrite a fixed value.
    for (std::size_t c = 0; c < t.nodes.size(); ++c)
      if (!net.nodes[static_cast<std::size_t>(t.nodes[c])].fixed) {
        columns.push_back(c);
        tableNodes_.push_back(static_cast<std::uint32_t>(t.nodes[c]));
      }
    double sum = 0;
    for (std::size_t k = 0; k < t.rows.size(); ++k) {
      for (std::size_t c : columns)
        tableValues_.push_back(t.rows[k][c]);
      sum += t.weights[k];
      // A row of weight 0 repeats the sum before it, so startRow passes over it: weights 2, 0, 1
      // give sums 2, 2, 3, and u = 0.7 (target 2.1) picks the third row.
      tableSums_.push_back(sum);
      if (t.weights[k] > 0)
        lastWeighted_ = k;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Node &node = net.nodes[i];
    names_.push_back(node.name);
    // A Random node that is not fixed gets 0 here as a placeholder; its listing in randomInitial_
    // marks it for a draw.
    const bool start = node.fixed ? *node.fixed : node.init == Init::True;
    initial_.push_back(start ? 1 : 0);
    if (node.init == Init::Random) {
      randomInitial_.push_back(static_cast<std::uint32_t>(i));
      if (node.fixed)
        drawnAndFixed_.push_back(static_cast<std::uint32_t>(i));
    }
    if (i < run.noise.size() && run.noise[i] > 0)
      flips_.push_back(Flip{static_cast<std::uint32_t>(i),
                            static_cast<std::uint8_t>(node.held ? 0u : 1u), run.noise[i]});
    Rule &r = rules_[i];
    const std::uint32_t self = static_cast<std::uint32_t>(i);
    if (!node.rule) {
      group(self, {self}, 0b10);
      // The identity: row bit 0 is the node itself. (Beyond 65536 nodes,
      // a one-input Table.)
      r.inputCount = 1;
      if (n <= smallLimit) {
        pack(r, std::vector<std::uint32_t>(6, static_cast<std::uint32_t>(i)));
        // All six reads are the node itself, so the row is 0 or 63, and this table gives 0 and 1
        // for them.
        r.small = 0xAAAAAAAAAAAAAAAAull;
      } else {
        r.kind = Rule::Kind::Table;
        r.inputs = static_cast<std::uint32_t>(inputs_.size());
        inputs_.push_back(static_cast<std::uint32_t>(i));
        r.start = static_cast<std::uint32_t>(tables_.size());
        tables_.push_back(0b10);
      }
      continue;
    }
    r.keep = false;
    std::vector<std::uint32_t> in;
    collectInputs(*node.rule, in);
    // Every node lands either in one group or in wide_, so syncStep writes each byte of the
    // successor once.
    if (in.size() > 6)
      wide_.push_back(self);
    if (in.size() > maxTableInputs) {
      r.kind = Rule::Kind::Postfix;
      // All postfix rules share ops_, so the offset must be taken before emit appends to it.
      r.start = static_cast<std::uint32_t>(ops_.size());
      stackDepth_ = std::max(stackDepth_, emit(*node.rule, ops_));
      r.length = static_cast<std::uint32_t>(ops_.size() - r.start);
      continue;
    }
    // The table: row bit k is the value of input k. The rows are
    // evaluated 64 at a time on words, input k's word holding its value in
    // each of the 64 rows of the block.
    r.inputCount = static_cast<std::uint32_t>(in.size());
    const std::uint32_t rows = 1u << in.size();
    std::vector<std::uint64_t> words((rows + 63) / 64, 0), value(n, 0);
    static const std::uint64_t lowPattern[6] = {
        0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
        0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};
    for (std::size_t block = 0; block < words.size(); ++block) {
      // Inputs 0 to 5 vary within a word, later ones only from block to block. Row 200 is bit 8 of
      // block 3: bit 8 sets input 3, and block 3 (binary 11) sets inputs 6 and 7.
      for (std::size_t k = 0; k < in.size(); ++k)
        value[in[k]] = k < 6 ? lowPattern[k] : ((block >> (k - 6)) & 1u) ? ~0ull : 0ull;
      words[block] = evaluateWord(*node.rule, value);
    }
    // With fewer than six inputs the patterns repeat past the last row; only the real rows are
    // kept, such as bits 0 to 7 for three inputs.
    if (rows < 64)
      words[0] &= (std::uint64_t{1} << rows) - 1;
    // A constant rule reads its own node but has the same result in both rows.
    if (in.empty())
      group(self, {self}, words[0] & 1u ? 0b11 : 0b00);
    else if (in.size() <= 6)
      group(self, in, words[0]);
    if (in.size() <= 6 && n <= smallLimit) {
      // Spread over six reads: row bits beyond the inputs repeat input 0
      // (or the node itself for a constant rule) and do not matter.
      r.kind = Rule::Kind::Small;
      // The mask drops the row bits of the repeated reads. An and of two inputs has table 1000 in
      // binary and mask 3, so rows 3, 7, 11 and so on are set.
      const std::uint32_t mask = rows - 1;
      for (std::uint32_t row = 0; row < 64; ++row)
        if ((words[0] >> (row & mask)) & 1u)
          r.small |= std::uint64_t{1} << row;
      std::vector<std::uint32_t> reads(6, in.empty() ? static_cast<std::uint32_t>(i) : in[0]);
      std::copy(in.begin(), in.end(), reads.begin());
      pack(r, reads);
    } else {
      // Reached with 7 to 16 inputs, or with fewer in a network too large for 16-bit indices.
      r.kind = Rule::Kind::Table;
      r.inputs = static_cast<std::uint32_t>(inputs_.size());
      inputs_.insert(inputs_.end(), in.begin(), in.end());
      r.start = static_cast<std::uint32_t>(tables_.size());
      tables_.insert(tables_.end(), words.begin(), words.end());
    }
  }
}

// The stack must hold stackDepth() bytes, and the state bytes must be 0 or 1, as Not flips only
// the lowest bit.
bool Program::runPostfix(const Rule &r, const std::uint8_t *s, std::uint8_t *stack) const {
  std::size_t top = 0;
  const Op *op = ops_.data() + r.start;
  for (const Op *end = op + r.length; op != end; ++op) {
    switch (op->code) {
    case Op::Code::Var:
      stack[top++] = s[op->arg];
      break;
    case Op::Code::Const:
      stack[top++] = static_cast<std::uint8_t>(op->arg);
      break;
    case Op::Code::Not:
      stack[top - 1] ^= 1u;
      break;
    case Op::Code::And:
    case Op::Code::Or: {
      // The operands are the top arg entries. All are folded without a short cut, and the result
      // takes the place of the first: 1, 1 under an And of 2 leaves a single 1.
      std::size_t from = top - op->arg;
      std::uint8_t v = op->code == Op::Code::And ? 1 : 0;
      for (std::size_t k = from; k < top; ++k)
        v = op->code == Op::Code::And ? (v & stack[k]) : (v | stack[k]);
      stack[from] = v;
      top = from + 1;
      break;
    }
    }
  }
  // A complete rule leaves exactly one value, at the bottom.
  return stack[0] != 0;
}

} // namespace smc::engine
