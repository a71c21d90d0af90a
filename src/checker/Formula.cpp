// Printing and name resolution of parsed formulas.
#include "Formula.h"

#include <charconv>
#include <unordered_map>

namespace bltl {

bool isNumeric(Op op) { return op <= Op::Div; }

bool isReserved(std::string_view word) {
  return word == "F" || word == "G" || word == "X" || word == "U" || word == "true" ||
         word == "false";
}

namespace {

std::string numberText(double v) {
  char buf[64];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string boundText(const Node &n) {
  return "[" + numberText(n.lower) + "," + numberText(n.upper) + "]";
}

const char *symbol(Op op) {
  switch (op) {
  case Op::Negate:
  case Op::Sub:
    return "-";
  case Op::Add:
    return "+";
  case Op::Mul:
    return "*";
  case Op::Div:
    return "/";
  case Op::Less:
    return "<";
  case Op::LessEq:
    return "<=";
  case Op::Greater:
    return ">";
  case Op::GreaterEq:
    return ">=";
  case Op::Equal:
    return "==";
  case Op::NotEqual:
    return "!=";
  case Op::Not:
    return "!";
  case Op::And:
    return "&";
  case Op::Or:
    return "|";
  case Op::Implies:
    return "->";
  case Op::Next:
    return "X";
  case Op::Until:
    return "U";
  case Op::Eventually:
    return "F";
  case Op::Always:
    return "G";
  default:
    return "";
  }
}

} // namespace

std::string toText(const Formula &formula) {
  // Operands come before their operator, so one pass in list order builds
  // every node's text from its operands' texts; each text is moved into its
  // parent, which keeps the whole pass linear in the output size for
  // balanced formulas and free of recursion for deep ones.
  std::vector<std::string> text(formula.nodes.size());
  for (size_t k = 0; k < formula.nodes.size(); ++k) {
    const Node &n = formula.nodes[k];
    std::string &t = text[k];
    switch (n.op) {
    case Op::Number:
      t = numberText(n.value);
      break;
    case Op::Name:
      t = isReserved(n.name) ? '"' + n.name + '"' : n.name;
      break;
    case Op::True:
      t = "true";
      break;
    case Op::False:
      t = "false";
      break;
    case Op::Negate:
    case Op::Not:
      t = std::string("(") + symbol(n.op) + std::move(text[n.left]) + ")";
      break;
    case Op::Next:
      t = "(X " + std::move(text[n.left]) + ")";
      break;
    case Op::Eventually:
    case Op::Always:
      t = std::string("(") + symbol(n.op) + boundText(n) + " " + std::move(text[n.left]) + ")";
      break;
    case Op::Until:
      t = "(" + std::move(text[n.left]) + " U" + boundText(n) + " " + std::move(text[n.right]) +
          ")";
      break;
    default:
      t = "(" + std::move(text[n.left]) + " " + symbol(n.op) + " " + std::move(text[n.right]) +
          ")";
      break;
    }
  }
  return formula.root < 0 ? std::string() : std::move(text[formula.root]);
}

std::vector<Diag> resolveNames(Formula &formula, const std::vector<std::string> &columns,
                               std::string_view propertyText) {
  std::unordered_map<std::string, int> index;
  for (size_t c = 0; c < columns.size(); ++c)
    index.emplace(columns[c], static_cast<int>(c));
  for (Node &n : formula.nodes) {
    if (n.op != Op::Name)
      continue;
    auto it = index.find(n.name);
    if (it == index.end())
      return {Diag{n.line, n.col, "unknown variable '" + n.name + "': the trace has no such column",
                   lineText(propertyText, n.line)}};
    n.column = it->second;
  }
  return {};
}

} // namespace bltl
