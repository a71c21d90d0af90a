// StateFormula (see StateFormula.h): the checker's StateProgram of the
// formula run on one state (a number in the place of a formula stands for
// "not 0", as in bltlcheck).
#include "StateFormula.h"

#include "Parser.h"

namespace smc::cli {

namespace {

const char *temporalName(bltl::Op op) {
  switch (op) {
  case bltl::Op::Next:
    return "X";
  case bltl::Op::Until:
    return "U";
  case bltl::Op::Eventually:
    return "F";
  case bltl::Op::Always:
    return "G";
  default:
    return nullptr;
  }
}

} // namespace

std::vector<std::string> stateColumns(const std::vector<std::string> &nodes) {
  // Column 0 is the step, as the trace's time column is.
  std::vector<std::string> columns{"time"};
  columns.insert(columns.end(), nodes.begin(), nodes.end());
  return columns;
}

std::string diagLine(const bltl::Diag &d) {
  return d.col > 0 ? "col " + std::to_string(d.col) + ": " + d.message : d.message;
}

std::optional<StateFormula> StateFormula::parse(std::string_view text,
                                                const std::vector<std::string> &nodes,
                                                std::string &error) {
  bltl::ParseResult parsed = bltl::parseProperty(text);
  if (!parsed.diags.empty()) {
    error = diagLine(parsed.diags.front());
    return std::nullopt;
  }
  for (const bltl::Node &n : parsed.formula.nodes)
    if (const char *name = temporalName(n.op)) {
      error = "col " + std::to_string(n.col) + ": '" + name +
              "' is a temporal operator: an observed formula is a state formula, true or false "
              "in one state";
      return std::nullopt;
    }
  const std::vector<std::string> columns = stateColumns(nodes);
  std::vector<bltl::Diag> diags = bltl::resolveNames(parsed.formula, columns, text);
  if (!diags.empty()) {
    error = diagLine(diags.front());
    return std::nullopt;
  }
  StateFormula f;
  f.formula_ = std::move(parsed.formula);
  f.program_ = bltl::StateProgram::build(f.formula_, std::vector<char>(f.formula_.nodes.size(), 1),
                                         true, false);
  return f;
}

namespace {

// A state of a run as the formula's program reads it: one 0/1 byte per
// node, at step t.
struct RunState {
  const std::uint8_t *state;
  std::uint64_t t;
  double time() const { return static_cast<double>(t); }
  double number(int i) const { return state[i] ? 1 : 0; }
  bool truth(int i) const { return state[i] != 0; }
};

} // namespace

StateValues::StateValues(const bltl::Formula &f)
    : program_(bltl::StateProgram::allOf(f)), values_(f.nodes.size(), 0) {}

const std::vector<double> &StateValues::evaluate(std::uint64_t t, const std::uint8_t *state) {
  // One array for numbers and truth values alike (allOf).
  program_.run(RunState{state, t}, values_.data(), values_.data());
  return values_;
}

bool StateFormula::holds(std::uint64_t t, const std::uint8_t *state, std::vector<double> &v) const {
  // One array for numbers and truth values alike (no truth tests).
  v.resize(formula_.nodes.size());
  program_.run(RunState{state, t}, v.data(), v.data());
  return formula_.root >= 0 && v[static_cast<std::size_t>(formula_.root)] != 0;
}

} // namespace smc::cli
