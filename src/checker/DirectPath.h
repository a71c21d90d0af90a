// The monitor's direct path: the usual properties decided by a few counters
// per row instead of the general monitor's values per position and events.
//
// It takes formulas whose temporal parts are, at the top (under Boolean
// operators only, judged at step 0):
//   F[a,b] p, G[a,b] p, p U[a,b] q     over state formulas p and q,
//   F[a,b] (p & F[c,d] q)              (either order of the &),
// with windows that hold a whole step, and Boolean combinations of them and
// of state formulas. Anything else (X, other nestings) stays with the
// general monitor.
//
// Each part keeps its own three-valued verdict, decided at the same row as
// the general monitor decides it (Kleene logic: F[a,b] p is true at the
// first row of the window where p holds, false after its last row; p U q is
// true at the first row of the window with q while p held before, false at
// the first row where p fails first; the nested form keeps the rows i of
// [a,b] where p held and whose window [i+c, i+d] is still open, oldest
// first, and is true at a q inside the oldest window, false once [a,b] is
// past and every window closed). The Boolean operators above combine them
// in Kleene logic. At the end of a run the general monitor's finite-trace
// rule applies: what is still open is false, a G true.
//
// An operand that is a variable or a negated one is read from the state's
// byte; the other state formulas are evaluated once per row by a
// StateProgram of them.
#ifndef BLTL_DIRECTPATH_H
#define BLTL_DIRECTPATH_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Formula.h"
#include "StateProgram.h"

namespace bltl {

class DirectPath {
public:
  // Whether the resolved formula has a direct form; out holds it then.
  // temporal[k]: whether the general monitor keeps values per position for
  // node k (a temporal operator whose window holds a step, or a Boolean one
  // above one); the other nodes are state formulas.
  static bool build(const Formula &formula, const std::vector<char> &temporal, DirectPath &out);

  void reset();

  // The row at step t (0, 1, 2, ...), Row as StateProgram::run reads it
  // (row.state: its bytes). Returns 0 (false), 1 (true) or 2 (not known
  // yet).
  template <class Row> std::uint8_t push(const Row &row, std::int64_t t);

  // The verdict at the end of the run (after at least one push).
  std::uint8_t finish();

  // The first step at which any part reads a row: before it, rows need not
  // be evaluated.
  std::int64_t firstRow() const { return first; }

private:
  static constexpr std::uint8_t F = 0, T = 1, U = 2; // three-valued verdicts
  enum class Kind : unsigned char { State, Eventually, Always, Until, Chain };
  struct Operand {
    int node = -1;   // the state formula
    int column = -1; // a variable: its byte, 0 or 1 after flip
    std::uint8_t flip = 0;
    std::uint8_t read(const std::uint8_t *state, const std::uint8_t *bit) const {
      return column >= 0 ? static_cast<std::uint8_t>((state[column] != 0) ^ flip) : bit[node];
    }
  };
  struct Part {
    Kind kind = Kind::State;
    int node = -1;                  // the formula node it decides
    Operand p, q;                   // state operands
    std::int64_t lo = 0, hi = 0;    // window in steps
    std::int64_t lo2 = 0, hi2 = 0;  // the inner window of the nested form
    std::uint8_t v = 2;             // its verdict so far
    std::vector<std::int64_t> open; // nested form: the rows i with p, oldest first
    std::size_t head = 0;           // the first of them still open
  };
  struct Gate {
    std::uint8_t op;       // 0 !, 1 &, 2 |, 3 ->
    int node, left, right; // right: the left operand again for !
  };

  std::uint8_t step(Part &part, const std::uint8_t *state, std::int64_t t);
  std::uint8_t combine();

  StateProgram program;          // the operands that are not variables
  std::vector<double> num;       // per node, for the program
  std::vector<std::uint8_t> bit; // per node: a row's truth values
  std::vector<Part> parts;
  std::vector<Gate> gates;         // operands first
  std::vector<std::uint8_t> value; // per node: the verdict of a part or a gate
  int root = -1;
  std::int64_t first = 0;
};

// The per-row work, inline: it runs once per step of every sample.
__attribute__((always_inline)) inline std::uint8_t
DirectPath::step(Part &part, const std::uint8_t *state, std::int64_t t) {
  const std::uint8_t *bits = bit.data();
  switch (part.kind) {
  case Kind::State:
    return part.p.read(state, bits);
  case Kind::Eventually:
    if (t < part.lo)
      return U;
    if (part.p.read(state, bits))
      return T;
    return t == part.hi ? F : U;
  case Kind::Always:
    if (t < part.lo)
      return U;
    if (!part.p.read(state, bits))
      return F;
    return t == part.hi ? T : U;
  case Kind::Until:
    if (t >= part.lo && part.q.read(state, bits))
      return T;
    return t == part.hi || !part.p.read(state, bits) ? F : U;
  case Kind::Chain: {
    if (t >= part.lo && t <= part.hi && part.p.read(state, bits))
      part.open.push_back(t);
    // The rows kept are those whose window has not closed before t, so the
    // oldest has the earliest window: q at t is inside some window when it
    // is inside the oldest's (i + c <= t).
    std::vector<std::int64_t> &open = part.open;
    if (part.q.read(state, bits) && part.head < open.size() && open[part.head] + part.lo2 <= t)
      return T;
    while (part.head < open.size() && open[part.head] + part.hi2 <= t)
      ++part.head;
    if (part.head == open.size()) {
      open.clear();
      part.head = 0;
      if (t >= part.hi)
        return F;
    }
    return U;
  }
  }
  return U;
}

inline std::uint8_t DirectPath::combine() {
  // Kleene's tables, by lookup rather than by branches: which operand
  // decides differs from sample to sample, and mispredicted branches were
  // most of this function's time. Rows: the left operand; columns: the
  // right one (ignored by !).
  static constexpr std::uint8_t table[4][3][3] = {
      {{T, T, T}, {F, F, F}, {U, U, U}}, // !
      {{F, F, F}, {F, T, U}, {F, U, U}}, // &
      {{F, T, U}, {T, T, T}, {U, T, U}}, // |
      {{T, T, T}, {F, T, U}, {U, T, U}}, // ->
  };
  for (const Gate &g : gates)
    value[g.node] = table[g.op][value[g.left]][value[g.right]];
  return value[root];
}

template <class Row> std::uint8_t DirectPath::push(const Row &row, std::int64_t t) {
  if (!program.empty())
    program.run(row, num.data(), bit.data());
  bool changed = false;
  for (Part &part : parts) {
    if (part.v != U)
      continue;
    const std::uint8_t r = step(part, row.state, t);
    if (r != U) {
      part.v = r;
      value[part.node] = r;
      changed = true;
    }
  }
  if (!changed)
    return U;
  return gates.empty() ? value[root] : combine();
}

} // namespace bltl

#endif
