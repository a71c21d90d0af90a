// The compiled per-state program (see StateProgram.h).
#include "StateProgram.h"

namespace bltl {

namespace {

// Relies on Less to NotEqual standing together in Op, so an operator placed between them would
// count as a comparison.
bool isComparison(Op op) { return op >= Op::Less && op <= Op::NotEqual; }

bool isTemporal(Op op) {
  return op == Op::Next || op == Op::Until || op == Op::Eventually || op == Op::Always;
}

} // namespace

// Emits instructions in ascending node index, and run() executes them in that order, so an operand
// must have a smaller index than the node that reads it.
StateProgram StateProgram::build(const Formula &formula, const std::vector<char> &needed, bool fuse,
                                 bool truthTests) {
  const std::vector<Node> &nodes = formula.nodes;
  const int count = static_cast<int>(nodes.size());
  // The root keeps -1. One slot per node suffices only while the formula is a tree, since a second
  // parent would overwrite the first.
  std::vector<int> parent(count, -1);
  for (int k = 0; k < count; ++k) {
    if (nodes[k].left >= 0)
      parent[nodes[k].left] = k;
    if (nodes[k].right >= 0)
      parent[nodes[k].right] = k;
  }
  auto isColumn = [&](int k) { return nodes[k].op == Op::Name && nodes[k].column > 0; };
  StateProgram out;
  for (int k = 0; k < count; ++k) {
    if (!needed[k])
      continue;
    const Node &n = nodes[k];
    const int p = parent[k];
    // Whether the node's value is read as a truth value.
    const bool asFormula = p < 0 || !(isNumeric(nodes[p].op) || isComparison(nodes[p].op));
    // The name is dropped only if its negation is itself compiled; under an unneeded ! it still
    // gets its own instruction.
    if (fuse && isColumn(k) && p >= 0 && nodes[p].op == Op::Not && needed[p])
      continue; // read by its negation
    // Takes the column straight from the name's node, because that node may have no instruction:
    // for !x with x in column 3, a is 2.
    if (fuse && n.op == Op::Not && isColumn(n.left)) {
      out.program_.push_back(Instr{Code::LitNot, k, nodes[n.left].column - 1, -1, 0});
      continue;
    }
    Instr in{Code::Const, k, n.left, n.right, n.value};
    switch (n.op) {
    case Op::Number:
      in.code = Code::Const;
      break;
    case Op::Name:
      if (n.column == 0) {
        in.code = Code::Time;
      } else {
        // Lit writes only bit[], so a name under arithmetic or a comparison must stay a Column,
        // which fills the num[] its parent reads.
        in.code = fuse && asFormula ? Code::Lit : Code::Column;
        in.a = n.column - 1;
      }
      break;
    case Op::Negate:
      in.code = Code::Neg;
      break;
    case Op::Add:
      in.code = Code::Add;
      break;
    case Op::Sub:
      in.code = Code::Sub;
      break;
    case Op::Mul:
      in.code = Code::Mul;
      break;
    case Op::Div:
      in.code = Code::Div;
      break;
    case Op::Less:
      in.code = Code::Less;
      break;
    case Op::LessEq:
      in.code = Code::LessEq;
      break;
    case Op::Greater:
      in.code = Code::Greater;
      break;
    case Op::GreaterEq:
      in.code = Code::GreaterEq;
      break;
    case Op::Equal:
      in.code = Code::Equal;
      break;
    case Op::NotEqual:
      in.code = Code::NotEqual;
      break;
    case Op::True:
    case Op::Always: // with a window that holds no row
      in.code = Code::True;
      break;
    case Op::False:
    case Op::Eventually:
    case Op::Until:
    case Op::Next: // never in a program: X always looks one row on
      in.code = Code::False;
      break;
    case Op::Not:
      in.code = Code::Not;
      break;
    case Op::And:
      in.code = Code::And;
      break;
    case Op::Or:
      in.code = Code::Or;
      break;
    case Op::Implies:
      in.code = Code::Implies;
      break;
    }
    out.program_.push_back(in);
    // Runs right after the number is computed and reads num[k] to set bit[k]. Lit is left out
    // because it has already set bit[k] and leaves num[k] unwritten.
    if (truthTests && isNumeric(n.op) && asFormula && in.code != Code::Lit)
      out.program_.push_back(Instr{Code::Truth, k, k, -1, 0});
  }
  return out;
}

StateProgram StateProgram::allOf(const Formula &formula) {
  std::vector<char> needed(formula.nodes.size(), 0);
  // An And over an Until is still compiled and reads the Until's entry, so the caller must fill
  // that entry before the run.
  for (std::size_t k = 0; k < formula.nodes.size(); ++k)
    needed[k] = !isTemporal(formula.nodes[k].op);
  return build(formula, needed, false, false);
}

} // namespace bltl
