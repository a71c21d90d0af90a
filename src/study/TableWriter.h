// The one writer of smc's result tables (sweep, timecourse, attractors): a record of
// each kind of result as a row of typed cells, written as a CSV line (a
// header line of the column names first) or as a JSON Lines object of the
// same keys. A cell is absent (CSV: empty; JSON: null), a whole number, a
// real number (CSV: formatNumber; JSON: the shortest text that reads back,
// null when not finite), a number already written (the same text in both)
// or a text (CSV: quoted where it holds a comma, a quote or a newline;
// JSON: a string); in JSON also a list or an object of cells (attractors).
#ifndef SMC_TABLEWRITER_H
#define SMC_TABLEWRITER_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace smc::cli {

struct Cell {
  // List and Object (JSON only: an array, an object whose keys come out
  // in the order of their names) hold cells of their own.
  enum class Kind { Absent, Whole, Real, Number, Text, List, Object };
  Kind kind = Kind::Absent;
  std::uint64_t whole = 0;
  double real = 0;
  std::string text;              // Number: as written; Text: the text
  std::vector<std::string> keys; // Object
  std::vector<Cell> items;       // List, Object

  static Cell absent() { return {}; }
  static Cell of(std::uint64_t v) { return {Kind::Whole, v, 0, {}, {}, {}}; }
  static Cell of(double v) { return {Kind::Real, 0, v, {}, {}, {}}; }
  static Cell number(std::string written) {
    return {Kind::Number, 0, 0, std::move(written), {}, {}};
  }
  static Cell of(std::string v) { return {Kind::Text, 0, 0, std::move(v), {}, {}}; }
  static Cell list(std::vector<Cell> items) { return {Kind::List, 0, 0, {}, {}, std::move(items)}; }
  static Cell object(std::vector<std::pair<std::string, Cell>> named);
  template <class T> static Cell maybe(const std::optional<T> &v) { return v ? of(*v) : absent(); }
};

// The columns of a kind of record, in order.
using Columns = std::vector<std::string>;

// One kind of record per result: its columns and its cells.
struct SweepRecord {
  Cell value; // the row's value: a number, a node's name, absent for row 0 of a screen
  std::string test;
  std::optional<double> estimate, lower, upper;
  std::string decision; // empty: none
  std::optional<std::uint64_t> successes;
  std::uint64_t samples = 0; // the fraction column is successes/samples
  // In CSV the value is as shown ("-" for row 0 of a screen).
  std::string shownValue;
};

struct TimecourseRecord {
  std::uint64_t step = 0;
  std::string row; // a node or an observed formula
  double probability = 0, lower = 0, upper = 0;
};

// A record of named cells, written (JSON Lines only) with its keys in the
// order of their names: the header and attractor records of smc
// attractors --json.
struct NamedRecord {
  std::vector<std::pair<std::string, Cell>> cells;
};

enum class TableFormat { Csv, JsonLines };

class TableWriter {
public:
  explicit TableWriter(TableFormat format) : format_(format) {}
  // The header line (CSV) or nothing (JSON Lines), without its newline.
  std::string header(const Columns &columns) const;
  // One record as a line, without its newline.
  std::string line(const Columns &columns, const std::vector<Cell> &cells) const;

  std::string header(const SweepRecord &) const { return header(sweepColumns()); }
  std::string line(const SweepRecord &r) const;
  std::string header(const TimecourseRecord &) const { return header(timecourseColumns()); }
  std::string line(const TimecourseRecord &r) const;

  std::string line(const NamedRecord &r) const;

  static const Columns &sweepColumns();
  static const Columns &timecourseColumns();

private:
  TableFormat format_;
};

} // namespace smc::cli

#endif
