// Printing, name resolution and the horizon of parsed formulas.
#include "Formula.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "Names.h"

namespace bltl {

bool isNumeric(Op op) { return op <= Op::Div; }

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
  // An in-order walk with an explicit stack that appends every piece to one
  // output string: linear in the output size for any shape (a long
  // left-associated chain as much as a balanced tree), and free of
  // recursion for deep formulas. Each stack entry is a node and the next
  // piece of it to write: 0 the opening, 1 after the first operand, 2 after
  // the second.
  std::string out;
  if (formula.root < 0)
    return out;
  struct Step {
    int node;
    int stage;
  };
  std::vector<Step> stack;
  stack.push_back({formula.root, 0});
  while (!stack.empty()) {
    Step step = stack.back();
    stack.pop_back();
    const Node &n = formula.nodes[step.node];
    if (step.stage == 0) {
      switch (n.op) {
      case Op::Number:
        out += numberText(n.value);
        continue;
      case Op::Name:
        if (isReserved(n.name))
          out += '"' + n.name + '"';
        else
          out += n.name;
        continue;
      case Op::True:
        out += "true";
        continue;
      case Op::False:
        out += "false";
        continue;
      case Op::Negate:
      case Op::Not:
        out += '(';
        out += symbol(n.op);
        break;
      case Op::Next:
        out += "(X ";
        break;
      case Op::Eventually:
      case Op::Always:
        out += '(';
        out += symbol(n.op);
        out += boundText(n) + " ";
        break;
      default:
        out += '(';
        break;
      }
      stack.push_back({step.node, 1});
      stack.push_back({n.left, 0});
    } else if (step.stage == 1 && n.right >= 0) {
      if (n.op == Op::Until) {
        out += " U" + boundText(n) + " ";
      } else {
        out += ' ';
        out += symbol(n.op);
        out += ' ';
      }
      stack.push_back({step.node, 2});
      stack.push_back({n.right, 0});
    } else {
      out += ')';
    }
  }
  return out;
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

std::int64_t boundRows(double bound, bool up) {
  constexpr std::int64_t cap = std::int64_t(1) << 61;
  double r = up ? std::ceil(bound) : std::floor(bound);
  return r < static_cast<double>(cap) ? static_cast<std::int64_t>(r) : cap;
}

std::vector<std::int64_t> lookAhead(const Formula &formula) {
  constexpr std::int64_t cap = std::int64_t(1) << 61;
  auto plus = [](std::int64_t a, std::int64_t b) { return a + b < cap ? a + b : cap; };
  const std::vector<Node> &nodes = formula.nodes;
  // From the root (at 0) down: every node comes after its operands, so one
  // backward pass sees a node's parents before it. -1: never.
  std::vector<std::int64_t> reach(nodes.size(), -1);
  if (formula.root < 0)
    return reach;
  reach[formula.root] = 0;
  for (size_t k = nodes.size(); k-- > 0;) {
    const Node &n = nodes[k];
    const std::int64_t r = reach[k];
    if (r < 0)
      continue;
    auto need = [&reach](int child, std::int64_t at) {
      if (child >= 0 && at > reach[child])
        reach[child] = at;
    };
    const bool window = n.op == Op::Until || n.op == Op::Eventually || n.op == Op::Always;
    const std::int64_t hi = window ? boundRows(n.upper, false) : 0;
    if (window && boundRows(n.lower, true) > hi)
      continue; // no step in the window: the operands are never looked at
    switch (n.op) {
    case Op::Next:
      need(n.left, plus(r, 1));
      break;
    case Op::Eventually:
    case Op::Always:
      need(n.left, plus(r, hi));
      break;
    case Op::Until:
      need(n.right, plus(r, hi));
      if (hi >= 1)
        need(n.left, plus(r, hi - 1));
      break;
    default:
      need(n.left, r);
      need(n.right, r);
      break;
    }
  }
  return reach;
}

std::int64_t horizon(const Formula &formula) {
  std::int64_t last = 0;
  for (std::int64_t r : lookAhead(formula))
    if (r > last)
      last = r;
  return last;
}

} // namespace bltl
