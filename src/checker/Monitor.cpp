// The incremental monitor (see Monitor.h).
#include "Monitor.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Nearest.h"

namespace bltl {

namespace {

constexpr std::uint8_t F = 0, T = 1, U = 2;

// Rows and positions are capped (boundRows, lookAhead), far beyond any
// run, so that sums of bounds cannot overflow.
std::int64_t rowsOf(double bound, bool up) { return boundRows(bound, up); }

std::uint8_t and3(std::uint8_t x, std::uint8_t y) {
  if (x == F || y == F)
    return F;
  return x == T && y == T ? T : U;
}

std::uint8_t or3(std::uint8_t x, std::uint8_t y) {
  if (x == T || y == T)
    return T;
  return x == F && y == F ? F : U;
}

bool isTemporal(Op op) {
  return op == Op::Next || op == Op::Until || op == Op::Eventually || op == Op::Always;
}

} // namespace

MonitorBuild Monitor::build(const Formula &formula, const std::vector<std::string> &columns,
                            std::string_view propertyText, bool general) {
  MonitorBuild out;
  std::vector<std::string> names{"time"};
  std::unordered_set<std::string> seen;
  for (const std::string &c : columns) {
    if (c == "time") {
      out.error = Diag{0, 0, "the column 'time' is implied: it is the row number", ""};
      return out;
    }
    if (!seen.insert(c).second) {
      out.error = Diag{0, 0, "column '" + c + "' appears twice", ""};
      return out;
    }
    names.push_back(c);
  }
  Formula f = formula;
  std::vector<Diag> diags = resolveNames(f, names, propertyText);
  if (!diags.empty()) {
    out.error = diags.front();
    // The unknown name is the first that is not a column (resolveNames
    // stops there); a close one is suggested. bltlcheck's own message
    // stays as it is: it does not come this way.
    for (const Node &n : f.nodes) {
      if (n.op != Op::Name || std::find(names.begin(), names.end(), n.name) != names.end())
        continue;
      std::string near = smc::nearestName(n.name, names);
      if (!near.empty())
        out.error.message += "; did you mean '" + near + "'?";
      break;
    }
    return out;
  }

  Monitor m;
  const std::vector<Node> &nodes = f.nodes;
  const int count = static_cast<int>(nodes.size());
  m.root = f.root;
  m.parent.assign(count, -1);
  for (int k = 0; k < count; ++k) {
    if (nodes[k].left >= 0)
      m.parent[nodes[k].left] = k;
    if (nodes[k].right >= 0)
      m.parent[nodes[k].right] = k;
  }
  // Which nodes need values per position: the temporal operators with a
  // window that holds a row, and the Boolean operators above them. A window
  // without a whole number of rows in it (F[0.2,0.8]) is a constant.
  auto empty = [&](const Node &n) { return rowsOf(n.lower, true) > rowsOf(n.upper, false); };
  std::vector<char> temporal(count, 0);
  for (int k = 0; k < count; ++k) {
    const Node &n = nodes[k];
    if (isTemporal(n.op))
      temporal[k] = n.op == Op::Next || !empty(n);
    else if (n.op == Op::Not || n.op == Op::And || n.op == Op::Or || n.op == Op::Implies)
      temporal[k] = temporal[n.left] || (n.right >= 0 && temporal[n.right]);
  }
  // How far each node can be needed, from the root (at 0) down; -1 never.
  const std::vector<std::int64_t> reach = lookAhead(f);

  // The cells, and the state nodes they read (the feeds).
  m.cellOf.assign(count, -1);
  m.feedOf.assign(count, -1);
  std::vector<char> needed(count, 0);
  for (int k = 0; k < count; ++k) {
    const Node &n = nodes[k];
    if (temporal[k]) {
      Cell c;
      switch (n.op) {
      case Op::Not:
        c.kind = Kind::Not;
        break;
      case Op::And:
        c.kind = Kind::And;
        break;
      case Op::Or:
        c.kind = Kind::Or;
        break;
      case Op::Implies:
        c.kind = Kind::Implies;
        break;
      case Op::Next:
        c.kind = Kind::Next;
        break;
      case Op::Eventually:
        c.kind = Kind::Eventually;
        break;
      case Op::Always:
        c.kind = Kind::Always;
        break;
      default:
        c.kind = Kind::Until;
        break;
      }
      c.left = n.left;
      c.right = n.right;
      if (n.op == Op::Until || n.op == Op::Eventually || n.op == Op::Always) {
        c.lo = rowsOf(n.lower, true);
        c.hi = rowsOf(n.upper, false);
      }
      c.reach = reach[k];
      m.cellOf[k] = static_cast<int>(m.cells.size());
      m.cells.push_back(std::move(c));
      m.cellNode.push_back(k);
    } else if (reach[k] >= 0 && (k == m.root || temporal[m.parent[k]])) {
      // A state operand of a cell, or a state formula at the root.
      needed[k] = 1;
      Feed feed{k, reach[k], false, {}};
      feed.keep = m.parent[k] >= 0 && nodes[m.parent[k]].op == Op::Until;
      m.feedOf[k] = static_cast<int>(m.feeds.size());
      m.feeds.push_back(std::move(feed));
    }
  }
  for (int k = count - 1; k >= 0; --k) {
    const Node &n = nodes[k];
    if (!needed[k] || temporal[k] || (isTemporal(n.op) && n.op != Op::Next))
      continue; // an empty window needs nothing of its operands
    if (n.left >= 0)
      needed[n.left] = 1;
    if (n.right >= 0)
      needed[n.right] = 1;
  }
  // The per-row program (StateProgram.h): a name used as a formula reads
  // its byte directly, a negated one too.
  m.program = StateProgram::build(f, needed, true);
  m.num.assign(count, 0);
  m.bit.assign(count, 0);
  std::int64_t last = 0;
  for (const Feed &feed : m.feeds)
    if (feed.reach > last)
      last = feed.reach;
  m.horizonRows = static_cast<size_t>(last) + 1;
  m.useDirect = !general && DirectPath::build(f, temporal, m.directPath);
  m.reset();
  out.monitor = std::move(m);
  return out;
}

void Monitor::reset() {
  n = 0;
  result = Verdict::Unknown;
  if (useDirect) {
    directPath.reset();
    return;
  }
  for (Cell &c : cells) {
    c.v.clear();
    c.count.clear();
  }
  for (Feed &feed : feeds)
    feed.v.clear();
  events.clear();
}

std::uint8_t Monitor::valueAt(int node, std::int64_t pos) const {
  const int c = cellOf[node];
  return c >= 0 ? cells[c].v[pos] : feeds[feedOf[node]].v[pos];
}

void Monitor::set(int node, std::int64_t pos, std::uint8_t value) {
  cells[cellOf[node]].v[pos] = value;
  if (node == root)
    result = static_cast<Verdict>(value);
  else
    events.push_back(Event{node, pos, value});
}

// A known value of an operand reaches its cell, which updates the positions
// that read it.
void Monitor::deliver(const Event &e) {
  const int p = parent[e.node];
  Cell &c = cells[cellOf[p]];
  const std::int64_t j = e.pos;
  const std::uint8_t x = e.value;
  switch (c.kind) {
  case Kind::Not:
    set(p, j, x == U ? U : x ^ 1);
    return;
  case Kind::And:
  case Kind::Or:
  case Kind::Implies: {
    if (c.v[j] != U)
      return;
    // Whether this operand decides the cell at once, and its value then.
    const std::uint8_t decides = c.kind == Kind::And  ? F
                                 : c.kind == Kind::Or ? T
                                 : e.node == c.left   ? F
                                                      : T;
    const std::uint8_t then = c.kind == Kind::And ? F : T;
    if (x == decides)
      set(p, j, then);
    else if (++c.count[j] == 2)
      set(p, j, then ^ 1);
    return;
  }
  case Kind::Next:
    if (j >= 1)
      set(p, j - 1, x);
    return;
  case Kind::Eventually:
  case Kind::Always: {
    // Positions i with j in [i + lo, i + hi].
    const std::uint8_t decides = c.kind == Kind::Eventually ? T : F;
    std::int64_t from = j - c.hi > 0 ? j - c.hi : 0;
    std::int64_t to = j - c.lo < c.reach ? j - c.lo : c.reach;
    for (std::int64_t i = from; i <= to; ++i) {
      if (c.v[i] != U)
        continue;
      if (x == decides)
        set(p, i, decides);
      else if (--c.count[i] == 0)
        set(p, i, decides ^ 1);
    }
    return;
  }
  case Kind::Until: {
    // psi at j counts for the positions whose window holds j; phi at j for
    // those at or before j whose window reaches past it.
    const bool psi = e.node == c.right;
    std::int64_t from = j - c.hi + (psi ? 0 : 1);
    std::int64_t to = psi ? j - c.lo : j;
    if (from < 0)
      from = 0;
    if (to > c.reach)
      to = c.reach;
    for (std::int64_t i = from; i <= to; ++i) {
      if (c.v[i] != U)
        continue;
      std::uint8_t r = untilValue(c, i, false);
      if (r != U)
        set(p, i, r);
    }
    return;
  }
  }
}

// phi U[lo,hi] psi at position i, three-valued over the rows so far; final
// when there are no more. count[i] is where the scan starts: phi holds on
// [i, count[i]) and psi fails on the window's part of it.
std::uint8_t Monitor::untilValue(Cell &c, std::int64_t i, bool final) {
  const std::int64_t rows = static_cast<std::int64_t>(n);
  const std::int64_t end = i + c.hi < rows - 1 ? i + c.hi : rows - 1;
  const std::int64_t first = i + c.lo;
  std::int64_t j = c.count[i];
  while (j <= end) {
    if (j >= first) {
      std::uint8_t s = valueAt(c.right, j);
      if (s == T)
        return T;
      if (s != F)
        break;
    }
    if (j == i + c.hi || valueAt(c.left, j) != T)
      break;
    ++j;
  }
  c.count[i] = j;
  std::uint8_t acc = T, res = F;
  for (std::int64_t k = j; k <= end; ++k) {
    if (k >= first) {
      res = or3(res, and3(acc, valueAt(c.right, k)));
      if (res == T)
        return T;
    }
    if (k == i + c.hi)
      return res;
    acc = and3(acc, valueAt(c.left, k));
    if (acc == F)
      return res;
  }
  // Rows not read yet may hold a witness while phi has not failed.
  if (!final && i + c.hi >= rows)
    res = or3(res, U);
  return res;
}

void Monitor::drain() {
  while (!events.empty()) {
    Event e = events.back();
    events.pop_back();
    deliver(e);
  }
}

Verdict Monitor::pushGeneral(const std::uint8_t *state) {
  const std::int64_t t = static_cast<std::int64_t>(n);
  ++n;
  // The new position of every cell that can be needed there.
  for (Cell &c : cells) {
    if (t > c.reach)
      continue;
    c.v.push_back(U);
    std::int64_t start = 0;
    if (c.kind == Kind::Eventually || c.kind == Kind::Always)
      start = c.hi - c.lo + 1;
    else if (c.kind == Kind::Until)
      start = t;
    c.count.push_back(start);
  }
  program.run(PushedState{state, t}, num.data(), bit.data());
  // Every kept value first: U reads both of its operands at the new row.
  for (Feed &feed : feeds)
    if (feed.keep && t <= feed.reach)
      feed.v.push_back(bit[feed.node]);
  for (const Feed &feed : feeds) {
    if (t > feed.reach)
      continue;
    const std::uint8_t x = bit[feed.node];
    if (feed.node == root) {
      result = static_cast<Verdict>(x);
      return result;
    }
    deliver(Event{feed.node, t, x});
  }
  if (!events.empty())
    drain();
  return result;
}

Verdict Monitor::finish() {
  if (result != Verdict::Unknown || n == 0)
    return result;
  if (useDirect) {
    result = static_cast<Verdict>(directPath.finish());
    return result;
  }
  // Operands first: when a cell is reached, its operands are final at every
  // row and have told it so; what is still unknown needs rows past the end.
  for (size_t k = 0; k < cells.size(); ++k) {
    Cell &c = cells[k];
    const std::int64_t last = static_cast<std::int64_t>(c.v.size()) - 1;
    for (std::int64_t i = 0; i <= last; ++i) {
      if (c.v[i] != U)
        continue;
      std::uint8_t r = F;
      if (c.kind == Kind::Always)
        r = T;
      else if (c.kind == Kind::Until)
        r = untilValue(c, i, true);
      set(cellNode[k], i, r);
      drain();
    }
  }
  return result;
}

} // namespace bltl
