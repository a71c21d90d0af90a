// The evaluator of a formula on a trace that is still being read.
//
// Rows are added one at a time; evaluate() then gives every position of the
// prefix read so far one of three values: true, false, or unknown when the
// answer depends on rows not read yet. At the true end of the trace
// (final), positions past the end do not exist: an F that needs them is
// false, a G over them holds, X at the last position is false. Values
// that are known never change as more rows arrive, so the verdict at
// position 0 is final as soon as it is known.
//
// Method: the formula's Boolean subformulas are evaluated one after the
// other, operands first, each over a whole range of positions. Numeric
// expressions, comparisons and constants depend on one state only and are
// computed as each row arrives, by the formula's StateProgram. X reads its
// operand one position on. A bounded until phi U[a,b] psi is one backward
// sweep: with times non-decreasing, the window {j : a <= t_j - t_i <= b} of
// position i is an index range [lo, hi) whose ends never move right as i
// moves left, so two pointers, the nearest psi at or after lo, and the
// nearest position at or after i where phi fails, decide position i in O(1)
// amortised time. F is until with phi true, G[a,b] phi is !F[a,b] !phi.
// Each pass costs O(|formula| * positions not yet known); a position whose
// value is known is never computed again. The caller runs a pass only when
// the rows added since the last one are at least half the positions that
// pass left unknown (passDue), so the passes together cost at most about
// 3 |formula| m steps on a trace of m rows, and a verdict that needs k rows
// is found after at most about 1.5 k rows.
#ifndef BLTL_EVALUATOR_H
#define BLTL_EVALUATOR_H

#include <cstddef>
#include <vector>

#include "Formula.h"
#include "StateProgram.h"

namespace bltl {

enum Value : unsigned char { False = 0, True = 1, Unknown = 2 };

class Evaluator {
public:
  // The formula's names must be resolved to columns.
  explicit Evaluator(const Formula &formula);

  // Appends one state: the row's values in column order, time first.
  void addRow(const double *row) { addRows(row, 1, 0); }

  // Appends count states, row k at rows + k * stride.
  void addRows(const double *rows, size_t count, size_t stride);

  // Evaluates the rows added so far; final when the trace has no more rows.
  // Returns the value at position 0 (Unknown before the first row).
  Value evaluate(bool final);

  // Whether enough rows have arrived since the last pass for the next one
  // to be worth its cost.
  bool passDue() const;

  size_t rows() const { return times.size(); }

  // The root's values at every position after the last pass (for tests).
  const std::vector<unsigned char> &rootValues() const { return slots[root].v; }

private:
  // Where a slot's values come from: per row, from a truth test of a
  // numeric expression ("not 0") or from a comparison or constant (op);
  // or per pass, from its operand slots (op).
  enum class Source : unsigned char { TruthTest, RowOp, Operands };
  // One Boolean subformula with its values at every position read.
  struct Slot {
    Op op = Op::True;
    Source source = Source::Operands;
    int a = -1, b = -1; // operand slots
    int node = -1;      // a comparison or truth test: its node, whose bit[] it reads
    bool perRow() const { return source != Source::Operands; }
    double lower = 0, upper = 0;
    std::vector<unsigned char> v;
    size_t known = 0; // every position before it has a known value
  };

  void computeRow(const double *row, size_t at);
  void until(Slot &s, const unsigned char *phi, const unsigned char *psi, bool always, bool final);

  StateProgram program;           // the numbers and comparisons, per row
  std::vector<double> num;        // per node
  std::vector<unsigned char> bit; // per node
  std::vector<Slot> slots;
  std::vector<int> rowSlots; // the slots computed from each state, in order
  bool constantRows = true;  // every one of them a constant, no numeric work
  int root = -1;
  std::vector<double> times;
  size_t rowsAtLastPass = 0;
};

} // namespace bltl

#endif
