// The three-valued, incremental evaluator (see Evaluator.h).
#include "Evaluator.h"

#include <cstring>

namespace bltl {

namespace {

unsigned char not3(unsigned char x) { return x == Unknown ? Unknown : x ^ 1; }

unsigned char and3(unsigned char x, unsigned char y) {
  if (x == False || y == False)
    return False;
  return x == True && y == True ? True : Unknown;
}

unsigned char or3(unsigned char x, unsigned char y) {
  if (x == True || y == True)
    return True;
  return x == False && y == False ? False : Unknown;
}

} // namespace

Evaluator::Evaluator(const Formula &formula) {
  const std::vector<Node> &nodes = formula.nodes;
  std::vector<int> slotIndex(nodes.size(), -1);
  // The per-row program: every number and every comparison, with the
  // truth test ("not 0") of every number used as a formula.
  std::vector<char> perRow(nodes.size(), 0);
  for (size_t k = 0; k < nodes.size(); ++k)
    perRow[k] = isNumeric(nodes[k].op) || (nodes[k].op >= Op::Less && nodes[k].op <= Op::NotEqual);
  program = StateProgram::build(formula, perRow, false);
  num.assign(nodes.size(), 0);
  bit.assign(nodes.size(), 0);
  // The slot of a formula operand; a numeric operand gets a truth test.
  auto operand = [&](int k) {
    if (slotIndex[k] >= 0)
      return slotIndex[k];
    // A truth test: true where the expression is not 0, and so for NaN.
    Slot s;
    s.source = Source::TruthTest;
    s.node = k;
    slots.push_back(std::move(s));
    return slotIndex[k] = static_cast<int>(slots.size()) - 1;
  };
  for (size_t k = 0; k < nodes.size(); ++k) {
    const Node &n = nodes[k];
    if (isNumeric(n.op))
      continue;
    Slot s;
    s.op = n.op;
    s.lower = n.lower;
    s.upper = n.upper;
    if (n.op >= Op::Less && n.op <= Op::NotEqual) {
      s.node = static_cast<int>(k);
      s.source = Source::RowOp;
    } else if (n.op == Op::True || n.op == Op::False) {
      s.source = Source::RowOp;
    } else {
      s.a = operand(n.left);
      if (n.right >= 0)
        s.b = operand(n.right);
    }
    slots.push_back(std::move(s));
    slotIndex[k] = static_cast<int>(slots.size()) - 1;
  }
  root = operand(formula.root);
  for (size_t k = 0; k < slots.size(); ++k) {
    if (!slots[k].perRow())
      continue;
    rowSlots.push_back(static_cast<int>(k));
    if (slots[k].source == Source::TruthTest ||
        (slots[k].op != Op::True && slots[k].op != Op::False))
      constantRows = false;
  }
}

void Evaluator::addRows(const double *rows, size_t count, size_t stride) {
  const size_t from = times.size();
  const size_t n = from + count;
  times.resize(n);
  for (size_t r = 0; r < count; ++r)
    times[from + r] = rows[r * stride];
  for (int k : rowSlots)
    slots[k].v.resize(n, slots[k].op == Op::True ? True : False);
  if (!constantRows) {
    for (size_t r = 0; r < count; ++r)
      computeRow(rows + r * stride, from + r);
  }
  for (int k : rowSlots)
    slots[k].known = n;
}

namespace {

// A row of the trace as the per-row program reads it: the time first, then
// the columns.
struct TraceRow {
  const double *row;
  double time() const { return row[0]; }
  double number(int i) const { return row[i + 1]; }
  bool truth(int i) const { return row[i + 1] != 0; }
};

} // namespace

void Evaluator::computeRow(const double *row, size_t at) {
  program.run(TraceRow{row}, num.data(), bit.data());
  // Constants were set when the row was added.
  for (int k : rowSlots)
    if (slots[k].node >= 0)
      slots[k].v[at] = bit[slots[k].node] ? True : False;
}

bool Evaluator::passDue() const {
  size_t added = times.size() - rowsAtLastPass;
  size_t pending = 0;
  for (const Slot &s : slots)
    if (!s.perRow() && rowsAtLastPass - s.known > pending)
      pending = rowsAtLastPass - s.known;
  return added > 0 && added * 2 >= pending;
}

Value Evaluator::evaluate(bool final) {
  const size_t n = times.size();
  rowsAtLastPass = n;
  if (n == 0)
    return Unknown;
  for (Slot &s : slots) {
    if (s.perRow())
      continue;
    s.v.resize(n, Unknown);
    const size_t from = s.known;
    unsigned char *v = s.v.data();
    const unsigned char *a = slots[s.a].v.data();
    const unsigned char *b = s.b >= 0 ? slots[s.b].v.data() : nullptr;
    switch (s.op) {
    case Op::Not:
      for (size_t i = from; i < n; ++i)
        v[i] = not3(a[i]);
      break;
    case Op::And:
      for (size_t i = from; i < n; ++i)
        v[i] = and3(a[i], b[i]);
      break;
    case Op::Or:
      for (size_t i = from; i < n; ++i)
        v[i] = or3(a[i], b[i]);
      break;
    case Op::Implies:
      for (size_t i = from; i < n; ++i)
        v[i] = or3(not3(a[i]), b[i]);
      break;
    case Op::Next:
      for (size_t i = from; i + 1 < n; ++i)
        v[i] = a[i + 1];
      if (from < n)
        v[n - 1] = final ? False : Unknown;
      break;
    case Op::Until:
      until(s, a, b, false, final);
      break;
    case Op::Eventually:
      until(s, nullptr, a, false, final);
      break;
    default: // Op::Always
      until(s, nullptr, a, true, final);
      break;
    }
    while (s.known < n && v[s.known] != Unknown)
      ++s.known;
  }
  return static_cast<Value>(slots[root].v[0]);
}

// phi U[lower,upper] psi at the positions from s.known on; phi null stands
// for true. With always, psi is read negated and the result is negated:
// G[a,b] psi = !(true U[a,b] !psi).
void Evaluator::until(Slot &s, const unsigned char *phi, const unsigned char *psi, bool always,
                      bool final) {
  const size_t n = times.size();
  const double *t = times.data();
  const double a = s.lower, b = s.upper;
  // While the window of the first unknown position reaches past the last
  // row, so do the windows of all later ones (times do not decrease); a
  // position can then be decided only by a psi that decides it (true, or
  // false under always) or by a phi that is false. Without either the
  // sweep would leave every unknown position unknown: skip it.
  if (!final && s.known < n && t[n - 1] - t[s.known] <= b) {
    const size_t m = n - s.known;
    if (!std::memchr(psi + s.known, always ? False : True, m) &&
        !(phi && std::memchr(phi + s.known, False, m)))
      return;
  }
  // Whether the (possibly negated) psi is true, and whether it may be.
  static const unsigned char holds[2][3] = {{0, 1, 0}, {1, 0, 0}};
  static const unsigned char mayHold[2][3] = {{0, 1, 1}, {1, 0, 1}};
  const unsigned char *isT = holds[always];
  const unsigned char *notF = mayHold[always];
  size_t notTrue = n; // the first k >= i with phi(k) not true
  size_t isFalse = n; // the first k >= i with phi(k) false
  size_t lo = n;      // the first j >= i with t_j - t_i >= a
  size_t hi = n;      // the first j >  i with t_j - t_i >  b
  size_t nextT = n;   // the first j >= lo where psi is true
  size_t nextTU = n;  // the first j >= lo where psi is true or unknown
  for (size_t i = n; i-- > s.known;) {
    if (phi && phi[i] != True) {
      notTrue = i;
      if (phi[i] == False)
        isFalse = i;
    }
    while (hi > i + 1 && t[hi - 1] - t[i] > b)
      --hi;
    while (lo > i && t[lo - 1] - t[i] >= a) {
      --lo;
      if (isT[psi[lo]])
        nextT = lo;
      if (notF[psi[lo]])
        nextTU = lo;
    }
    // A witness j in the window with phi true on [i, j).
    size_t last = hi - 1 < notTrue ? hi - 1 : notTrue;
    unsigned char r;
    if (lo <= last && nextT <= last) {
      r = True;
    } else {
      // No witness is possible among the rows read up to the first phi
      // failure, nor among rows not read yet.
      size_t lastCandidate = hi - 1 < isFalse ? hi - 1 : isFalse;
      bool candidate = lo <= lastCandidate && nextTU <= lastCandidate;
      bool unseen = !final && isFalse == n && t[n - 1] - t[i] <= b;
      r = candidate || unseen ? Unknown : False;
    }
    s.v[i] = always ? not3(r) : r;
  }
}

} // namespace bltl
