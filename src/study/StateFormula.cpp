// StateFormula (see StateFormula.h): one pass over the checker's flat
// formula (operands before their operators), numbers and truth values alike
// as doubles (true 1, false 0; a number in the place of a formula stands for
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
  return f;
}

void evaluateState(const bltl::Formula &f, std::uint64_t t, const std::uint8_t *state,
                   std::vector<double> &v) {
  using bltl::Op;
  const std::vector<bltl::Node> &nodes = f.nodes;
  v.resize(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const bltl::Node &n = nodes[i];
    const double a = n.left >= 0 ? v[static_cast<std::size_t>(n.left)] : 0;
    const double b = n.right >= 0 ? v[static_cast<std::size_t>(n.right)] : 0;
    double r = 0;
    switch (n.op) {
    case Op::Number:
      r = n.value;
      break;
    case Op::Name:
      r = n.column == 0 ? static_cast<double>(t) : state[n.column - 1] ? 1 : 0;
      break;
    case Op::Negate:
      r = -a;
      break;
    case Op::Add:
      r = a + b;
      break;
    case Op::Sub:
      r = a - b;
      break;
    case Op::Mul:
      r = a * b;
      break;
    case Op::Div:
      r = a / b;
      break;
    case Op::Less:
      r = a < b;
      break;
    case Op::LessEq:
      r = a <= b;
      break;
    case Op::Greater:
      r = a > b;
      break;
    case Op::GreaterEq:
      r = a >= b;
      break;
    case Op::Equal:
      r = a == b;
      break;
    case Op::NotEqual:
      r = a != b;
      break;
    case Op::True:
      r = 1;
      break;
    case Op::False:
      r = 0;
      break;
    case Op::Not:
      r = a == 0;
      break;
    case Op::And:
      r = a != 0 && b != 0;
      break;
    case Op::Or:
      r = a != 0 || b != 0;
      break;
    case Op::Implies:
      r = a == 0 || b != 0;
      break;
    case Op::Next:
    case Op::Until:
    case Op::Eventually:
    case Op::Always:
      r = 0;
      break; // refused by parse
    }
    v[i] = r;
  }
}

bool StateFormula::holds(std::uint64_t t, const std::uint8_t *state, std::vector<double> &v) const {
  evaluateState(formula_, t, state, v);
  return formula_.root >= 0 && v[static_cast<std::size_t>(formula_.root)] != 0;
}

} // namespace smc::cli
