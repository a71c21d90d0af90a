// Test helper: a direct evaluator of formulas, written from the
// definitions (plain recursion, a loop over every pair of positions for the
// bounded operators), and random formulas and traces to compare the fast
// evaluators with it.
#ifndef BLTL_TEST_DIRECT_H
#define BLTL_TEST_DIRECT_H

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Formula.h"

namespace bltltest {

using bltl::Node;
using bltl::Op;

struct Trace {
  std::vector<std::vector<double>> rows; // time, a, b, x
};

inline double numeric(const bltl::Formula &f, int k, const std::vector<double> &row) {
  const Node &n = f.nodes[k];
  switch (n.op) {
  case Op::Number:
    return n.value;
  case Op::Name:
    return row[n.column];
  case Op::Negate:
    return -numeric(f, n.left, row);
  case Op::Add:
    return numeric(f, n.left, row) + numeric(f, n.right, row);
  case Op::Sub:
    return numeric(f, n.left, row) - numeric(f, n.right, row);
  case Op::Mul:
    return numeric(f, n.left, row) * numeric(f, n.right, row);
  case Op::Div:
    return numeric(f, n.left, row) / numeric(f, n.right, row);
  default:
    ADD_FAILURE() << "not numeric";
    return 0;
  }
}

// The value at position i of a trace of which the first n rows are known;
// final when there are no more. 0 false, 1 true, 2 unknown. nextTime is
// the earliest time a row not read yet may have: the last row's time for
// bltlcheck's traces, which may repeat a time, or n where the time is the
// row number.
inline int value(const bltl::Formula &f, int k, const Trace &t, size_t n, bool final, size_t i,
                 double nextTime) {
  const Node &n0 = f.nodes[k];
  const std::vector<double> &row = t.rows[i];
  auto sub = [&](int c, size_t j) { return value(f, c, t, n, final, j, nextTime); };
  switch (n0.op) {
  case Op::Number:
  case Op::Name:
  case Op::Negate:
  case Op::Add:
  case Op::Sub:
  case Op::Mul:
  case Op::Div:
    return numeric(f, k, row) != 0;
  case Op::Less:
    return numeric(f, n0.left, row) < numeric(f, n0.right, row);
  case Op::LessEq:
    return numeric(f, n0.left, row) <= numeric(f, n0.right, row);
  case Op::Greater:
    return numeric(f, n0.left, row) > numeric(f, n0.right, row);
  case Op::GreaterEq:
    return numeric(f, n0.left, row) >= numeric(f, n0.right, row);
  case Op::Equal:
    return numeric(f, n0.left, row) == numeric(f, n0.right, row);
  case Op::NotEqual:
    return numeric(f, n0.left, row) != numeric(f, n0.right, row);
  case Op::True:
    return 1;
  case Op::False:
    return 0;
  case Op::Not: {
    int v = sub(n0.left, i);
    return v == 2 ? 2 : 1 - v;
  }
  case Op::And: {
    int l = sub(n0.left, i), r = sub(n0.right, i);
    return l == 0 || r == 0 ? 0 : l == 1 && r == 1 ? 1 : 2;
  }
  case Op::Or: {
    int l = sub(n0.left, i), r = sub(n0.right, i);
    return l == 1 || r == 1 ? 1 : l == 0 && r == 0 ? 0 : 2;
  }
  case Op::Implies: {
    int l = sub(n0.left, i), r = sub(n0.right, i);
    return l == 0 || r == 1 ? 1 : l == 1 && r == 0 ? 0 : 2;
  }
  case Op::Next:
    return i + 1 < n ? sub(n0.left, i + 1) : final ? 0 : 2;
  default:
    break;
  }
  // phi U[a,b] psi, F = true U, G = !F!.
  bool always = n0.op == Op::Always;
  auto phi = [&](size_t j) { return n0.op == Op::Until ? sub(n0.left, j) : 1; };
  auto psi = [&](size_t j) {
    int v = sub(n0.op == Op::Until ? n0.right : n0.left, j);
    return always && v != 2 ? 1 - v : v;
  };
  bool witness = false, allFail = true;
  for (size_t j = i; j < n; ++j) {
    double d = t.rows[j][0] - t.rows[i][0];
    if (d < n0.lower || d > n0.upper)
      continue;
    bool phiTrue = true, phiFalse = false;
    for (size_t m = i; m < j; ++m) {
      phiTrue = phiTrue && phi(m) == 1;
      phiFalse = phiFalse || phi(m) == 0;
    }
    int p = psi(j);
    if (p == 1 && phiTrue)
      witness = true;
    if (!(p == 0 || phiFalse))
      allFail = false;
  }
  if (!final && nextTime - t.rows[i][0] <= n0.upper) {
    // A row not read yet may be a candidate; it fails for sure only when
    // phi is false somewhere among the rows read from i on.
    bool phiFalse = false;
    for (size_t m = i; m < n; ++m)
      phiFalse = phiFalse || phi(m) == 0;
    if (!phiFalse)
      allFail = false;
  }
  int r = witness ? 1 : allFail ? 0 : 2;
  return always && r != 2 ? 1 - r : r;
}

// Random formulas and traces. -----------------------------------------

struct Gen {
  std::mt19937 rng;
  explicit Gen(unsigned seed = 20240611u) : rng(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  std::string bound() {
    static const char *values[] = {"0", "0.5", "1", "2", "3", "10"};
    int lo = pick(6), hi = pick(6);
    if (lo > hi)
      std::swap(lo, hi);
    if (pick(3) == 0)
      return std::string("<=") + values[hi];
    return std::string("[") + values[lo] + "," + values[hi] + "]";
  }

  std::string atom() {
    static const char *atoms[] = {"a",     "b",          "true",        "false",
                                  "x > 0", "x <= 0.5",   "x / a >= 1",  "a + b == 1",
                                  "x / (a - b)", "-x < -0.25", "x * x != x", "time >= 2"};
    return atoms[pick(12)];
  }

  std::string formula(int depth) {
    if (depth == 0 || pick(5) == 0)
      return atom();
    std::string l = "(" + formula(depth - 1) + ")";
    switch (pick(9)) {
    case 0:
      return "!" + l;
    case 1:
      return l + " & (" + formula(depth - 1) + ")";
    case 2:
      return l + " | (" + formula(depth - 1) + ")";
    case 3:
      return l + " -> (" + formula(depth - 1) + ")";
    case 4:
      return "X " + l;
    case 5:
      return "F" + bound() + " " + l;
    case 6:
      return "G" + bound() + " " + l;
    default:
      return l + " U" + bound() + " (" + formula(depth - 1) + ")";
    }
  }

  // A run of a Boolean network: times 0, 1, 2, ... and a, b, x 0 or 1.
  Trace run(int maxRows) {
    Trace t;
    int rows = 1 + pick(maxRows);
    for (int k = 0; k < rows; ++k)
      t.rows.push_back({double(k), double(pick(2)), double(pick(2)), double(pick(2))});
    return t;
  }

  Trace trace() {
    static const double steps[] = {0, 0.5, 1, 1, 2.5};
    static const double xs[] = {-1, 0, 0.25, 0.5, 1, 2};
    Trace t;
    int rows = 1 + pick(12);
    double time = pick(3);
    for (int k = 0; k < rows; ++k) {
      t.rows.push_back({time, double(pick(2)), double(pick(2)), xs[pick(6)]});
      time += steps[pick(5)];
    }
    return t;
  }
};

} // namespace bltltest

#endif
