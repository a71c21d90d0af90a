// An incremental monitor of a BLTL property, for a simulator that runs in
// the same process: it is fed the states of one run one at a time and says
// as soon as the states so far decide the property, so that the run can stop
// there.
//
// The states are those of a Boolean network: one byte per column, 0 or 1,
// and the time of the state at row k is k (the step number, as the bundled
// simulator writes it), so a formula may name `time` and its bounds count
// steps. On the complete run the verdict is exactly bltlcheck's on the
// trace of the same states (times 0, 1, 2, ...), with its finite-trace rule
// at the end.
//
// Use:
//
//   MonitorBuild b = Monitor::build(formula, {"CycA", "CycE"}, propertyText);
//   if (!b.monitor) report(b.error);             // e.g. an unknown variable
//   Monitor &m = *b.monitor;
//   for (each run) {
//     m.reset();
//     Verdict v = Verdict::Unknown;
//     for (size_t k = 0; k < m.horizon() && v == Verdict::Unknown && simulating; ++k)
//       v = m.push(state);                       // state: const uint8_t[columns]
//     if (v == Verdict::Unknown) v = m.finish(); // the run ended before
//   }
//
// push() returns True or False as soon as the rows pushed determine the
// verdict for every continuation (including none), in three-valued (Kleene)
// logic: a subformula is known where its operands' known values decide it.
// After horizon() rows the verdict is always known, so a simulator never
// needs to run further. finish() ends the run and applies the finite-trace
// rule (an F or U that needs rows past the end is false, a G over them
// holds, X at the last row is false).
//
// Method: the per-state part of the formula (comparisons, arithmetic,
// Boolean operators over them) is evaluated once per row by its
// StateProgram. Every temporal subformula (and every Boolean one above it) keeps
// a three-valued value per position it can be needed at, with a counter of
// operand values still missing; when a value becomes known it is passed to
// the parent, which updates only the positions whose window holds it
// (F[a,b] at position i looks at rows i+a .. i+b). So each (subformula,
// position) is decided at most once and no position is recomputed: for the
// usual properties (F, G or U over a state formula at the top, or Boolean
// combinations of them) the work per row is O(|formula|). A window of w rows
// under another window costs up to w updates per value. U re-scans its
// window from the last position that is known to continue it. Nothing is
// allocated per row once a run as long as the longest before has been seen.
//
// The usual properties (F, G and U over state formulas, F(p & F q), and
// Boolean combinations of them) take a direct path instead (DirectPath.h):
// a few counters per row, the same verdict at the same row.
#ifndef BLTL_MONITOR_H
#define BLTL_MONITOR_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Diag.h"
#include "DirectPath.h"
#include "Formula.h"
#include "StateProgram.h"

namespace bltl {

enum class Verdict : unsigned char { False = 0, True = 1, Unknown = 2 };

struct MonitorBuild;

class Monitor {
public:
  // formula: parsed, names not resolved yet. columns: the names of the
  // state's columns in the order of the bytes pushed, without `time`, which
  // is implied. An unknown variable is an error with bltlcheck's message, at
  // the name in propertyText; a column named `time` or a name given twice
  // is an error too.
  // general: never the direct path (the tests set the two side by side).
  static MonitorBuild build(const Formula &formula, const std::vector<std::string> &columns,
                            std::string_view propertyText, bool general = false);

  // Starts a new run.
  void reset();

  // The next state of the run: one byte per column, 0 or 1 (any non-zero
  // byte counts as 1). Returns the verdict so far. Once it is known, later
  // pushes change nothing.
  Verdict push(const std::uint8_t *state) {
    if (result != Verdict::Unknown)
      return result;
    if (!useDirect)
      return pushGeneral(state);
    const std::int64_t t = static_cast<std::int64_t>(n);
    ++n;
    if (t >= directPath.firstRow())
      result = static_cast<Verdict>(directPath.push(PushedState{state, t}, t));
    return result;
  }

  // The end of the run: the verdict on the states pushed, never Unknown
  // once a row has been pushed (a run without rows has none: Unknown).
  // Call reset() before the next run.
  Verdict finish();

  // The most rows the verdict can need: after that many pushes it is known.
  // At least 1; very large bounds (F<=1e12) give very large horizons, capped
  // at SIZE_MAX.
  size_t horizon() const { return horizonRows; }

  // Rows pushed in this run.
  size_t rows() const { return n; }

  // The verdict so far.
  Verdict verdict() const { return result; }

  // Whether the direct path decides this formula.
  bool direct() const { return useDirect; }

private:
  Monitor() = default;

  // A pushed state as the per-row program reads it: one byte per column
  // after the time, 0 or 1 (any non-zero byte counts as 1); the time is the
  // row number.
  struct PushedState {
    const std::uint8_t *state;
    std::int64_t t;
    double time() const { return static_cast<double>(t); }
    double number(int i) const { return state[i] != 0; }
    bool truth(int i) const { return state[i] != 0; }
  };

  Verdict pushGeneral(const std::uint8_t *state);

  // A subformula with values per position: temporal, or above one.
  enum class Kind : unsigned char { Not, And, Or, Implies, Next, Eventually, Always, Until };
  struct Cell {
    Kind kind;
    int left = -1, right = -1;       // operand nodes
    std::int64_t lo = 0, hi = 0;     // window in rows: ceil(lower) .. floor(upper)
    std::int64_t reach = -1;         // the last position it can be needed at
    std::vector<std::uint8_t> v;     // Verdict per position
    std::vector<std::int64_t> count; // per position: missing operands, or U's scan start
  };
  struct Event {
    int node;
    std::int64_t pos;
    std::uint8_t value;
  };
  // A state node whose values a cell reads, how far, and (for an operand of
  // U, which looks back at them) its values per position.
  struct Feed {
    int node;
    std::int64_t reach;
    bool keep;
    std::vector<std::uint8_t> v;
  };

  std::uint8_t valueAt(int node, std::int64_t pos) const;
  void set(int node, std::int64_t pos, std::uint8_t value);
  void deliver(const Event &e);
  void drain();
  std::uint8_t untilValue(Cell &c, std::int64_t i, bool final);

  StateProgram program;          // the state nodes that are needed
  std::vector<double> num;       // per node
  std::vector<std::uint8_t> bit; // per node: the row's truth value of a state node
  std::vector<int> cellOf;       // per node: its cell, or -1 for a state node
  std::vector<int> parent;       // per node
  std::vector<Cell> cells;       // in the order of the nodes, operands first
  std::vector<int> cellNode;     // per cell: its node
  std::vector<Feed> feeds;
  std::vector<int> feedOf; // per node: its feed, or -1
  std::vector<Event> events;
  DirectPath directPath;
  bool useDirect = false;
  int root = -1;
  size_t horizonRows = 1;
  size_t n = 0;
  Verdict result = Verdict::Unknown;
};

struct MonitorBuild {
  std::optional<Monitor> monitor; // empty on an error
  Diag error;
};

} // namespace bltl

#endif
