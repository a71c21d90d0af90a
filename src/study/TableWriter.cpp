// The table writer (see TableWriter.h).
#include "TableWriter.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Result.h"

namespace smc::cli {

namespace {

// Quotes double inside a quoted field, so a"b,c comes out as "a""b,c"; text with no comma, quote
// or newline passes through unchanged.
std::string csvText(const std::string &s) {
  if (s.find_first_of(",\"\n") == std::string::npos)
    return s;
  std::string q = "\"";
  for (char c : s)
    q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// Declared ahead because csvCell falls back on it for lists and objects, which have no CSV form of
// their own.
std::string jsonCell(const Cell &c);

std::string csvCell(const Cell &c) {
  switch (c.kind) {
  case Cell::Kind::Absent:
    return "";
  case Cell::Kind::Whole:
    return std::to_string(c.whole);
  case Cell::Kind::Real:
    return formatNumber(c.real);
  // Written bare, without csvText, so the text must hold no comma or quote or it would shift the
  // columns after it.
  case Cell::Kind::Number:
    return c.text;
  case Cell::Kind::Text:
    return csvText(c.text);
  // A nested cell becomes one CSV field holding its JSON text: a list of 1 and 2 is [1,2], quoted
  // for its comma.
  case Cell::Kind::List:
  case Cell::Kind::Object:
    return csvText(jsonCell(c));
  }
  return "";
}

// Calls itself for the items of a list or an object, so cells may nest to any depth.
std::string jsonCell(const Cell &c) {
  switch (c.kind) {
  case Cell::Kind::Absent:
    return "null";
  case Cell::Kind::Whole:
    return nlohmann::ordered_json(c.whole).dump();
  case Cell::Kind::Real:
    // JSON has no infinity or NaN.
    return std::isfinite(c.real) ? nlohmann::ordered_json(c.real).dump() : "null";
  case Cell::Kind::Number:
    return c.text;
  case Cell::Kind::Text:
    // dump adds the quotes and escapes, and throws if the text is not valid UTF-8.
    return nlohmann::ordered_json(c.text).dump();
  case Cell::Kind::List: {
    std::string out = "[";
    for (std::size_t i = 0; i < c.items.size(); ++i)
      out += (i ? "," : "") + jsonCell(c.items[i]);
    return out + "]";
  }
  case Cell::Kind::Object: {
    std::string out = "{";
    // Key i belongs to item i, so both vectors must have the same length; Cell::object fills them
    // in step.
    for (std::size_t i = 0; i < c.items.size(); ++i)
      out += (i ? "," : "") + nlohmann::ordered_json(c.keys[i]).dump() + ":" + jsonCell(c.items[i]);
    return out + "}";
  }
  }
  return "null";
}

} // namespace

Cell Cell::object(std::vector<std::pair<std::string, Cell>> named) {
  // Stable, so entries with equal names keep their given order; none is dropped.
  std::stable_sort(named.begin(), named.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  Cell c;
  c.kind = Kind::Object;
  for (auto &[key, cell] : named) {
    c.keys.push_back(key);
    c.items.push_back(std::move(cell));
  }
  return c;
}

// Ignores format_: the result is JSON even from a CSV writer.
std::string TableWriter::line(const NamedRecord &r) const {
  return jsonCell(Cell::object(r.cells));
}

std::string TableWriter::header(const Columns &columns) const {
  if (format_ == TableFormat::JsonLines)
    return "";
  std::string out;
  for (std::size_t i = 0; i < columns.size(); ++i)
    out += (i ? "," : "") + columns[i];
  return out;
}

// Cells match columns by position. The JSON branch reads columns[i] for each cell, so there must
// be at least as many columns as cells; keys keep column order, not sorted as in Cell::object.
std::string TableWriter::line(const Columns &columns, const std::vector<Cell> &cells) const {
  std::string out;
  if (format_ == TableFormat::Csv) {
    for (std::size_t i = 0; i < cells.size(); ++i)
      out += (i ? "," : "") + csvCell(cells[i]);
    return out;
  }
  out = "{";
  for (std::size_t i = 0; i < cells.size(); ++i)
    out += (i ? "," : "") + nlohmann::ordered_json(columns[i]).dump() + ":" + jsonCell(cells[i]);
  return out + "}";
}

// The order here must match the cell list in line(const SweepRecord &).
const Columns &TableWriter::sweepColumns() {
  static const Columns columns{"value",    "test",      "estimate", "lower",   "upper",
                               "decision", "successes", "samples",  "fraction"};
  return columns;
}

const Columns &TableWriter::timecourseColumns() {
  static const Columns columns{"step", "node", "probability", "lower", "upper"};
  return columns;
}

std::string TableWriter::line(const SweepRecord &r) const {
  const bool csv = format_ == TableFormat::Csv;
  // CSV writes a decision's absence as an empty cell, JSON as null.
  const Cell decision = r.decision.empty() ? Cell::absent() : Cell::of(r.decision);
  // The observed fraction successes/samples, where the line counts
  // successes (not a difference line) of at least one sample.
  const Cell fraction =
      r.successes && r.samples > 0
          ? Cell::of(static_cast<double>(*r.successes) / static_cast<double>(r.samples))
          : Cell::absent();
  // CSV takes the shown text, JSON the typed value. With 30 successes in 120 samples the fraction
  // is 0.25; with no samples it is absent, which avoids dividing by zero.
  return line(sweepColumns(), {csv ? Cell::of(r.shownValue) : r.value, Cell::of(r.test),
                               Cell::maybe(r.estimate), Cell::maybe(r.lower), Cell::maybe(r.upper),
                               decision, Cell::maybe(r.successes), Cell::of(r.samples), fraction});
}

// Number cells skip the finiteness check that Real cells get in jsonCell.
std::string TableWriter::line(const TimecourseRecord &r) const {
  // The probabilities as formatNumber writes them, in both forms.
  return line(timecourseColumns(),
              {Cell::of(r.step), Cell::of(r.row), Cell::number(formatNumber(r.probability)),
               Cell::number(formatNumber(r.lower)), Cell::number(formatNumber(r.upper))});
}

} // namespace smc::cli
