// The table writer of sweep, timecourse and attractors: each kind of cell
// in CSV and in JSON Lines, the quoting of CSV texts, and the records' columns.
#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "TableWriter.h"

namespace {

using smc::cli::Cell;
using smc::cli::TableFormat;
using smc::cli::TableWriter;

TEST(TableWriter, EachCellInBothForms) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char *why;
    Cell cell;
    const char *csv, *json;
  } rows[] = {
      {"absent: an empty CSV cell, JSON null", Cell::absent(), "", "null"},
      {"a whole number", Cell::of(std::uint64_t{9223372036854775807ull}), "9223372036854775807",
       "9223372036854775807"},
      {"a real: formatNumber in CSV, the shortest text that reads back in JSON",
       Cell::of(0.1 + 0.2), "0.3", "0.30000000000000004"},
      {"a real that is not finite is null in JSON", Cell::of(inf), "inf", "null"},
      {"a number already written is the same in both", Cell::number("1e-05"), "1e-05", "1e-05"},
      {"a plain text", Cell::of(std::string("CS 0.05 0.9")), "CS 0.05 0.9", "\"CS 0.05 0.9\""},
      {"a text with a comma and a quote is quoted in CSV, escaped in JSON",
       Cell::of(std::string("a,\"b\"")), "\"a,\"\"b\"\"\"", "\"a,\\\"b\\\"\""},
      {"a newline quotes a CSV text too", Cell::of(std::string("a\nb")), "\"a\nb\"", "\"a\\nb\""},
      {"a list of cells", Cell::list({Cell::of(0.0), Cell::of(std::string("x"))}),
       "\"[0.0,\"\"x\"\"]\"", "[0.0,\"x\"]"},
      {"an object's keys in the order of their names, as attractors' records have them",
       Cell::object(
           {{"b", Cell::of(std::uint64_t{1})}, {"*", Cell::absent()}, {"a", Cell::list({})}}),
       "\"{\"\"*\"\":null,\"\"a\"\":[],\"\"b\"\":1}\"", "{\"*\":null,\"a\":[],\"b\":1}"},
  };
  const TableWriter csv(TableFormat::Csv), json(TableFormat::JsonLines);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(csv.line({"x"}, {r.cell}), r.csv);
    EXPECT_EQ(json.line({"x"}, {r.cell}), std::string("{\"x\":") + r.json + "}");
  }
}

TEST(TableWriter, RecordsAndHeaders) {
  const TableWriter csv(TableFormat::Csv), json(TableFormat::JsonLines);
  smc::cli::SweepRecord s;
  s.shownValue = "-";
  s.test = "B - A";
  s.estimate = 0.25;
  s.lower = -0.5;
  s.upper = std::nan("");
  s.decision = "undecided";
  s.samples = 12;
  EXPECT_EQ(csv.header(s), "value,test,estimate,lower,upper,decision,successes,samples,fraction");
  EXPECT_EQ(json.header(s), "");
  // A difference line counts no successes: no fraction.
  EXPECT_EQ(csv.line(s), "-,B - A,0.25,-0.5,nan,undecided,,12,");
  EXPECT_EQ(json.line(s), "{\"value\":null,\"test\":\"B - A\",\"estimate\":0.25,\"lower\":-0.5,"
                          "\"upper\":null,\"decision\":\"undecided\",\"successes\":null,"
                          "\"samples\":12,\"fraction\":null}");
  // The fraction is successes/samples, whatever the estimate says (CS's
  // is its interval's midpoint: 0 successes in 149 samples reads 0.0199627).
  struct FractionRow {
    const char *why;
    std::optional<std::uint64_t> successes;
    std::uint64_t samples;
    const char *csv, *json;
  } fractions[] = {
      {"none of 149", 0, 149, ",0.0199627,0,0.0399254,,0,149,0", "0.0"},
      {"3 of 4", 3, 4, ",0.0199627,0,0.0399254,,3,4,0.75", "0.75"},
      {"1 of 3, JSON to the last digit", 1, 3, ",0.0199627,0,0.0399254,,1,3,0.333333",
       "0.3333333333333333"},
      {"no sample yet: no fraction", 0, 0, ",0.0199627,0,0.0399254,,0,0,", "null"},
  };
  for (const FractionRow &r : fractions) {
    SCOPED_TRACE(r.why);
    smc::cli::SweepRecord f;
    f.value = Cell::of(std::string("A"));
    f.shownValue = "A";
    f.test = "CS 0.02 0.95";
    f.estimate = 0.0199627;
    f.lower = 0;
    f.upper = 0.0399254;
    f.successes = r.successes;
    f.samples = r.samples;
    EXPECT_EQ(csv.line(f), std::string("A,CS 0.02 0.95") + r.csv);
    const std::string line = json.line(f);
    EXPECT_EQ(line.substr(line.find(",\"fraction\":")),
              std::string(",\"fraction\":") + r.json + "}");
  }
  const smc::cli::TimecourseRecord t{3, "CycD", 0.5, 0.45, 0.55};
  EXPECT_EQ(csv.header(t), "step,node,probability,lower,upper");
  EXPECT_EQ(csv.line(t), "3,CycD,0.5,0.45,0.55");
  EXPECT_EQ(json.line(t),
            "{\"step\":3,\"node\":\"CycD\",\"probability\":0.5,\"lower\":0.45,\"upper\":0.55}");
}

} // namespace
