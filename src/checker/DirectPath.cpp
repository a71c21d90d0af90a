// The monitor's direct path for the usual properties (see DirectPath.h).
#include "DirectPath.h"

#include <algorithm>

namespace bltl {

bool DirectPath::build(const Formula &formula, const std::vector<char> &temporal, DirectPath &out) {
  const std::vector<Node> &nodes = formula.nodes;
  if (formula.root < 0 || !temporal[formula.root])
    return false; // a state formula: the general monitor decides it at the first row
  DirectPath d;
  d.root = formula.root;
  d.value.assign(nodes.size(), U);
  // A window in whole steps, and whether it holds one.
  auto window = [&](const Node &n, std::int64_t &lo, std::int64_t &hi) {
    lo = boundRows(n.lower, true);
    hi = boundRows(n.upper, false);
    return lo >= 0 && lo <= hi;
  };
  auto state = [&](int k) { return k >= 0 && !temporal[k]; };
  // A state operand: a variable, or a negated one, is its byte of the
  // state; any other state formula is a node of the program.
  std::vector<char> needed(nodes.size(), 0);
  auto operand = [&](int k) {
    Operand o;
    o.node = k;
    const bool flip = nodes[k].op == Op::Not;
    const Node &v = flip ? nodes[nodes[k].left] : nodes[k];
    if (v.op == Op::Name && v.column > 0) {
      o.column = v.column - 1;
      o.flip = flip;
    } else {
      needed[k] = 1;
    }
    return o;
  };
  // Post-order, so that every gate comes after its operands.
  auto take = [&](auto &&self, int k) -> bool {
    const Node &n = nodes[k];
    if (!temporal[k]) {
      Part part;
      part.kind = Kind::State;
      part.node = k;
      part.p = operand(k);
      d.parts.push_back(part);
      return true;
    }
    switch (n.op) {
    case Op::Not:
    case Op::And:
    case Op::Or:
    case Op::Implies:
      if (!self(self, n.left) || (n.right >= 0 && !self(self, n.right)))
        return false;
      d.gates.push_back(Gate{static_cast<std::uint8_t>(n.op == Op::Not   ? 0
                                                       : n.op == Op::And ? 1
                                                       : n.op == Op::Or  ? 2
                                                                         : 3),
                             k, n.left, n.right >= 0 ? n.right : n.left});
      return true;
    case Op::Eventually:
    case Op::Always:
    case Op::Until: {
      Part part;
      part.kind = n.op == Op::Eventually ? Kind::Eventually
                  : n.op == Op::Always   ? Kind::Always
                                         : Kind::Until;
      part.node = k;
      if (!window(n, part.lo, part.hi))
        return false;
      if (n.op == Op::Until) {
        if (!state(n.left) || !state(n.right))
          return false;
        part.p = operand(n.left);
        part.q = operand(n.right);
      } else if (state(n.left)) {
        part.p = operand(n.left);
      } else {
        // F[a,b] (p & F[c,d] q), in either order.
        const Node &a = nodes[n.left];
        if (n.op != Op::Eventually || a.op != Op::And)
          return false;
        int inner = state(a.left) ? a.right : a.left;
        int p = inner == a.right ? a.left : a.right;
        if (!state(p) || nodes[inner].op != Op::Eventually || !temporal[inner] ||
            !state(nodes[inner].left) || !window(nodes[inner], part.lo2, part.hi2))
          return false;
        part.kind = Kind::Chain;
        part.p = operand(p);
        part.q = operand(nodes[inner].left);
      }
      d.parts.push_back(part);
      return true;
    }
    default:
      return false; // X, or a temporal operator over another
    }
  };
  if (!take(take, formula.root))
    return false;
  // The program: the operands that are not plain variables, and what they
  // read (not below a temporal operator: one in a state formula has a
  // window without a step, a constant).
  for (int k = static_cast<int>(nodes.size()) - 1; k >= 0; --k) {
    const Node &n = nodes[k];
    if (!needed[k] || n.op == Op::Until || n.op == Op::Eventually || n.op == Op::Always)
      continue;
    if (n.left >= 0)
      needed[n.left] = 1;
    if (n.right >= 0)
      needed[n.right] = 1;
  }
  d.program = StateProgram::build(formula, needed, true);
  d.num.assign(nodes.size(), 0);
  d.bit.assign(nodes.size(), 0);
  // Before the first step that any part reads, rows need no evaluation.
  d.first = INT64_MAX;
  for (const Part &part : d.parts) {
    const bool late =
        part.kind == Kind::Eventually || part.kind == Kind::Always || part.kind == Kind::Chain;
    d.first = std::min(d.first, late ? part.lo : 0);
  }
  out = std::move(d);
  out.reset();
  return true;
}

void DirectPath::reset() {
  for (Part &part : parts) {
    part.v = U;
    part.open.clear();
    part.head = 0;
    value[part.node] = U;
  }
  for (const Gate &g : gates)
    value[g.node] = U;
}

std::uint8_t DirectPath::finish() {
  for (Part &part : parts) {
    if (part.v == U) {
      part.v = part.kind == Kind::Always ? T : F;
      value[part.node] = part.v;
    }
  }
  return gates.empty() ? value[root] : combine();
}

} // namespace bltl
