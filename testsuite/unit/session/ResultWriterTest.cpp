// The writers, fed Result and SessionReport values directly: the text
// writer's result lines of both families (counts in full, the default
// number format, CHB's bound tail and its unfinished line), the errors for
// undecided results, the timing report; and the JSON Lines writer's
// records, parsed back.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ResultWriter.h"

namespace {

smc::Result hypothesis(smc::Verdict verdict, unsigned long successes, unsigned long samples) {
  smc::Result r;
  r.label = "L 0.5";
  r.keyword = "L";
  r.family = smc::Family::Hypothesis;
  r.parameters.add("theta", 0.5);
  r.verdict = verdict;
  r.successes = successes;
  r.samples = samples;
  return r;
}

smc::Result estimate(double value, unsigned long successes, unsigned long samples) {
  smc::Result r;
  r.label = "E 0.1 0.95";
  r.keyword = "E";
  r.family = smc::Family::Estimation;
  r.parameters.add("delta", 0.1);
  r.parameters.add("c", 0.95);
  r.verdict = smc::Verdict::EstimateReady;
  r.successes = successes;
  r.samples = samples;
  r.estimate = value;
  return r;
}

std::string text(const smc::Result &result, std::string *error = nullptr) {
  std::ostringstream out;
  smc::TextWriter writer(out);
  const std::string e = writer.decision(result);
  if (error != nullptr)
    *error = e;
  else
    EXPECT_EQ(e, "") << result.label;
  return out.str();
}

TEST(TextWriter, HypothesisTestsSayRejectOrAccept) {
  struct Case {
    smc::Verdict verdict;
    unsigned long successes, samples;
    const char *expected;
    const char *why;
  } cases[] = {
      {smc::Verdict::Reject, 0, 12, "L 0.5: Reject Null hypothesis, successes = 0, samples = 12\n",
       "reject"},
      {smc::Verdict::Accept, 12, 12,
       "L 0.5: Accept Null hypothesis, successes = 12, samples = 12\n", "accept"},
      {smc::Verdict::Accept, 3, 7, "L 0.5: Accept Null hypothesis, successes = 3, samples = 7\n",
       "successes come before samples"},
      {smc::Verdict::Reject, 4294967296ul, 4294967297ul,
       "L 0.5: Reject Null hypothesis, successes = 4294967296, samples = 4294967297\n",
       "counts beyond 32 bits are written in full"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(text(hypothesis(c.verdict, c.successes, c.samples)), c.expected) << c.why;
}

TEST(TextWriter, EstimatorsWriteTheEstimateInTheDefaultFormat) {
  struct Case {
    double estimate;
    unsigned long successes, samples;
    const char *expected;
    const char *why;
  } cases[] = {
      {1.0 / 3, 1, 3, "E 0.1 0.95: estimate = 0.333333, successes = 1, samples = 3\n",
       "six significant digits"},
      {0.5, 5, 10, "E 0.1 0.95: estimate = 0.5, successes = 5, samples = 10\n",
       "no trailing zeros"},
      {0.00001, 1, 100000, "E 0.1 0.95: estimate = 1e-05, successes = 1, samples = 100000\n",
       "exponent notation below 1e-4"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(text(estimate(c.estimate, c.successes, c.samples)), c.expected) << c.why;
}

TEST(TextWriter, ABoundAddsItsTailAndAnErrorLeavesTheLineUnfinished) {
  smc::Result r = estimate(0.5, 58, 116);
  r.bound = 116;
  EXPECT_EQ(text(r),
            "E 0.1 0.95: estimate = 0.5, successes = 58, samples = 116, C-H bound = 116\n");
  r.bound = 0;
  r.error = "N has not been set";
  std::string error;
  EXPECT_EQ(text(r, &error), "E 0.1 0.95: estimate = 0.5, successes = 58, samples = 116");
  EXPECT_EQ(error, "N has not been set");
}

// An interval that the result shows (CS's) ends the text line, in the
// default number format; one that it does not show (BEST's) stays out of
// the text and in the JSON record, where both carry it.
TEST(Writers, AShownIntervalEndsTheTextLine) {
  smc::Result cs = estimate(0.0497579, 0, 53);
  cs.interval = smc::Interval{0, 0.09951581};
  EXPECT_EQ(text(cs), "E 0.1 0.95: estimate = 0.0497579, successes = 0, samples = 53\n");
  cs.intervalShown = true;
  EXPECT_EQ(text(cs), "E 0.1 0.95: estimate = 0.0497579, successes = 0, samples = 53, "
                      "interval = [0, 0.0995158]\n");
  std::ostringstream out;
  smc::JsonLinesWriter writer(out);
  EXPECT_EQ(writer.decision(cs), "");
  const nlohmann::json record = nlohmann::json::parse(out.str());
  EXPECT_EQ(record["interval"], nlohmann::json::parse("[0, 0.09951581]"));
  EXPECT_FALSE(record.contains("bound"));
}

// Both writers refuse an undecided result with the family's error line and
// write nothing.
TEST(Writers, UndecidedResultsAreAnError) {
  smc::Result h = hypothesis(smc::Verdict::Undecided, 0, 0);
  h.label = "  Lai 0.5 0.001";
  smc::Result e = estimate(0, 0, 0);
  e.verdict = smc::Verdict::Undecided;
  e.label = "CHB 0.1 0.95";
  for (int json = 0; json < 2; ++json) {
    std::ostringstream out;
    smc::TextWriter textWriter(out);
    smc::JsonLinesWriter jsonWriter(out);
    smc::ResultWriter &writer = json ? static_cast<smc::ResultWriter &>(jsonWriter) : textWriter;
    EXPECT_EQ(writer.decision(h), "Test.printResult() : test not completed:   Lai 0.5 0.001");
    EXPECT_EQ(writer.decision(e), "Estim.printResult() : test not completed: CHB 0.1 0.95");
    EXPECT_EQ(out.str(), "");
  }
}

TEST(TextWriter, ReportWritesTitledFieldsThenTheTimes) {
  smc::SessionReport report;
  report.samples = 40;
  report.successes = 12;
  report.cpuSeconds = 0.0224551;
  report.wallSeconds = 3;
  std::ostringstream serial;
  smc::TextWriter(serial).report(report);
  EXPECT_EQ(serial.str(), "Elapsed cpu time: 0.0224551\nElapsed wall time: 3\n");
  report.extra = {{"processors", "Number of processors", 8},
                  {"threads", "Number of threads", 4},
                  {"seed", "", 1234}};
  std::ostringstream parallel;
  smc::TextWriter(parallel).report(report);
  EXPECT_EQ(parallel.str(), "Number of processors: 8\nNumber of threads: 4\n"
                            "Elapsed cpu time: 0.0224551\nElapsed wall time: 3\n")
      << "a field without a title is JSON only";
}

// One JSON object per line: parsed back, every field is there with its
// value, the parameters in reading order, and the optional ones only where
// the result has them.
TEST(JsonLinesWriter, OneObjectPerDecision) {
  std::ostringstream out;
  smc::JsonLinesWriter writer(out);
  smc::Result chb = estimate(0.5, 58, 116);
  chb.keyword = "CHB";
  chb.interval = smc::Interval{0.4, 0.6};
  chb.bound = 116;
  EXPECT_EQ(writer.decision(hypothesis(smc::Verdict::Accept, 12, 12)), "");
  EXPECT_EQ(writer.decision(hypothesis(smc::Verdict::Reject, 0, 12)), "");
  EXPECT_EQ(writer.decision(chb), "");
  smc::Result unset = chb;
  unset.bound = 0;
  unset.error = "N has not been set";
  EXPECT_EQ(writer.decision(unset), "N has not been set") << "the run must still end";

  std::istringstream lines(out.str());
  std::string line;
  std::vector<nlohmann::json> records;
  while (std::getline(lines, line))
    records.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0], nlohmann::json::parse(R"({"record":"decision","label":"L 0.5",
      "keyword":"L","parameters":{"theta":0.5},"verdict":"accept","successes":12,"samples":12,
      "fraction":1.0})"));
  EXPECT_EQ(records[1]["verdict"], "reject");
  EXPECT_FALSE(records[1].contains("estimate"));
  EXPECT_EQ(records[2], nlohmann::json::parse(R"({"record":"decision","label":"E 0.1 0.95",
      "keyword":"CHB","parameters":{"delta":0.1,"c":0.95},"verdict":"estimate","successes":58,
      "samples":116,"fraction":0.5,"estimate":0.5,"interval":[0.4,0.6],"bound":116})"));
  EXPECT_EQ(records[3]["error"], "N has not been set");
  EXPECT_EQ(records[3]["bound"], 0);
  // Reading order, not alphabetical order.
  EXPECT_LT(out.str().find("\"delta\""), out.str().find("\"c\""));
}

TEST(JsonLinesWriter, OneObjectForTheReport) {
  std::ostringstream out;
  smc::JsonLinesWriter writer(out);
  smc::SessionReport report;
  report.samples = 40;
  report.successes = 12;
  report.cpuSeconds = 0.25;
  report.wallSeconds = 3;
  report.extra = {{"threads", "Number of threads", 4}, {"seed", "", 1234}};
  writer.report(report);
  EXPECT_EQ(out.str().back(), '\n');
  EXPECT_EQ(nlohmann::json::parse(out.str()),
            nlohmann::json::parse(R"({"record":"report","samples":40,"successes":12,
                "cpu_seconds":0.25,"wall_seconds":3,"threads":4,"seed":1234})"));
}

// smc's lines after a run: the tests left undecided at the run's counts,
// then each decided estimator's interval with what it is proved to be, then
// the summary (counts, titled fields, times to the millisecond). The JSON
// writer writes the undecided test as a decision record of its own verdict
// and leaves the intervals to the decision records.
TEST(Writers, UndecidedIntervalAndSummaryLines) {
  smc::Result open = hypothesis(smc::Verdict::Undecided, 0, 0);
  smc::Result chb = estimate(0.25, 1, 4);
  chb.interval = smc::Interval{0.15, 0.35};
  chb.guarantee = "coverage at least 0.9 (Hoeffding)";
  smc::Result noInterval = estimate(0.25, 1, 4);
  smc::SessionReport report;
  report.samples = 40;
  report.successes = 12;
  report.cpuSeconds = 0.0224551;
  report.wallSeconds = 0.0536;
  report.extra = {{"seed", "Seed", 7u}, {"threads", "Threads", 2}, {"wall_milliseconds", "", 53}};

  std::ostringstream text;
  smc::TextWriter writer(text, smc::ReportStyle::Summary);
  writer.undecided(open, 40, 12);
  writer.interval(chb);
  writer.interval(noInterval);
  writer.report(report);
  EXPECT_EQ(text.str(), "L 0.5: undecided, successes = 12, samples = 40\n"
                        "E 0.1 0.95: interval = [0.15, 0.35], coverage at least 0.9 (Hoeffding)\n"
                        "Samples: 40\nSuccesses: 12\nSeed: 7\nThreads: 2\n"
                        "CPU time: 0.022 s\nWall time: 0.054 s\n");

  std::ostringstream json;
  smc::JsonLinesWriter jsonWriter(json);
  jsonWriter.undecided(open, 40, 12);
  jsonWriter.interval(chb);
  EXPECT_EQ(nlohmann::json::parse(json.str()),
            nlohmann::json::parse(R"({"record":"decision","label":"L 0.5","keyword":"L",
                "parameters":{"theta":0.5},"verdict":"undecided","successes":12,"samples":40,
                "fraction":0.3})"));
}

// The record of a session without tests: the driver programs' line in text,
// a JSON object in JSON Lines, so that every line of that output is JSON.
TEST(Writers, NoTestRecord) {
  std::ostringstream text, json;
  smc::TextWriter(text).noTests();
  smc::JsonLinesWriter(json).noTests();
  EXPECT_EQ(text.str(), "No test requested - exiting ...\n");
  EXPECT_EQ(json.str(),
            "{\"record\":\"no_test\",\"message\":\"No test requested - exiting ...\"}\n");
}

// A table of named numbers (the per-node noise): "name value, ..." in
// text, an object in JSON, empty as {}; a real wall time stays real.
TEST(Writers, TableFieldsAndRealSeconds) {
  smc::SessionReport report;
  report.wallSeconds = 0.0536;
  report.extra = {{"node_noise", "Per node",
                   std::vector<std::pair<std::string, double>>{{"CycD", 0.05}, {"Rb", 0.1}}},
                  {"none", "", std::vector<std::pair<std::string, double>>{}}};
  std::ostringstream text, json;
  smc::TextWriter(text, smc::ReportStyle::Summary).report(report);
  smc::JsonLinesWriter(json).report(report);
  EXPECT_NE(text.str().find("\nPer node: CycD 0.05, Rb 0.1\n"), std::string::npos) << text.str();
  const nlohmann::json record = nlohmann::json::parse(json.str());
  EXPECT_EQ(record["node_noise"], nlohmann::json::parse(R"({"CycD":0.05,"Rb":0.1})"));
  EXPECT_EQ(record["none"], nlohmann::json::object());
  EXPECT_EQ(record["wall_seconds"], 0.0536);
}

TEST(JsonLinesWriter, NumbersThatAreNotFiniteBecomeNull) {
  std::ostringstream out;
  smc::JsonLinesWriter writer(out);
  smc::Result r = hypothesis(smc::Verdict::Accept, 1, 1);
  r.parameters.add("T", std::nan(""));
  writer.decision(r);
  EXPECT_TRUE(nlohmann::json::parse(out.str())["parameters"]["T"].is_null());
}

} // namespace

namespace {

// A comparison's lines in both writers, for every way a run ends: the
// decision line of text (none for a narrow interval) and the "end" of JSON;
// the paired report leaves out the successes.
TEST(Writers, ComparisonLinesAndPairedReport) {
  struct Row {
    smc::ComparisonEnd end;
    const char *textLine; // empty: no fourth line
    const char *jsonEnd;
  };
  const Row rows[] = {
      {smc::ComparisonEnd::Narrow, "", "narrow"},
      {smc::ComparisonEnd::Raises, "B - A: B raises the probability\n", "raises"},
      {smc::ComparisonEnd::Lowers, "B - A: B lowers the probability\n", "lowers"},
      {smc::ComparisonEnd::Within, "B - A: no difference larger than 0.05\n", "within"},
      {smc::ComparisonEnd::Undecided, "B - A: undecided\n", "undecided"},
  };
  for (const Row &row : rows) {
    smc::Comparison c;
    c.samples = 3750;
    c.successesA = 1496;
    c.successesB = 1875;
    c.estimateA = 1496.0 / 3750;
    c.estimateB = 0.5;
    c.estimate = 379.0 / 3750;
    c.lower = 0.0812345;
    c.upper = 0.121;
    c.coverage = 0.95;
    c.delta = 0.05;
    c.end = row.end;
    std::ostringstream text, json;
    smc::TextWriter(text, smc::ReportStyle::Summary).comparison(c);
    EXPECT_EQ(text.str(),
              std::string("A: estimate = 0.398933, successes = 1496, samples = 3750\n"
                          "B: estimate = 0.5, successes = 1875, samples = 3750\n"
                          "B - A: estimate = 0.101067, interval = [0.0812345, 0.121], coverage "
                          "at least 0.95 (anytime-valid)\n") +
                  row.textLine)
        << row.jsonEnd;
    smc::JsonLinesWriter(json).comparison(c);
    std::istringstream lines(json.str());
    std::string line;
    std::vector<nlohmann::json> records;
    while (std::getline(lines, line))
      records.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["record"], "estimate");
    EXPECT_EQ(records[0]["label"], "A");
    EXPECT_EQ(records[0]["successes"], 1496);
    EXPECT_EQ(records[0]["fraction"], 1496.0 / 3750);
    EXPECT_EQ(records[1]["label"], "B");
    EXPECT_EQ(records[1]["estimate"], 0.5);
    EXPECT_EQ(records[1]["fraction"], 0.5);
    EXPECT_FALSE(records[2].contains("fraction")) << "a difference counts no successes";
    EXPECT_EQ(records[2]["record"], "difference");
    EXPECT_EQ(records[2]["interval"], nlohmann::json::array({0.0812345, 0.121}));
    EXPECT_EQ(records[2]["end"], row.jsonEnd);
    EXPECT_EQ(records[2]["samples"], 3750);
  }
  smc::SessionReport report;
  report.samples = 3750;
  report.successes = 7;
  report.paired = true;
  std::ostringstream text, json;
  smc::TextWriter(text, smc::ReportStyle::Summary).report(report);
  EXPECT_EQ(text.str(), "Samples: 3750\nCPU time: 0.000 s\nWall time: 0.000 s\n");
  smc::JsonLinesWriter(json).report(report);
  const nlohmann::json r = nlohmann::json::parse(json.str());
  EXPECT_EQ(r["samples"], 3750);
  EXPECT_FALSE(r.contains("successes"));
}

} // namespace
