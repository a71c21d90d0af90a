// The text and JSON Lines writers.
#include "Writer.h"

#include <nlohmann/json.hpp>

namespace smc {

namespace {

// Turns results and the closing report into text lines or JSON records. Both writers turn an
// undecided result away before writing anything, and return a result's own error only after its
// counts are out, so that the caller can end the run with it.
const char *verdictName(Verdict verdict) {
  switch (verdict) {
  case Verdict::Accept:
    return "accept";
  case Verdict::Reject:
    return "reject";
  case Verdict::EstimateReady:
    return "estimate";
  case Verdict::Undecided:
    break;
  }
  // Both writers return earlier on an undecided result, so no decision record carries this name.
  return "undecided";
}

} // namespace

// The family picks only the first word: a hypothesis test labelled L gives "Test.printResult() :
// test not completed: L", and any other family starts with "Estim".
std::string undecidedError(const Result &result) {
  return std::string(result.family == Family::Hypothesis ? "Test" : "Estim") +
         ".printResult() : test not completed: " + result.label;
}

std::string TextWriter::decision(const Result &result) {
  if (result.verdict == Verdict::Undecided)
    return undecidedError(result);
  if (result.family == Family::Hypothesis) {
    out << result.label << ": "
        << (result.verdict == Verdict::Reject ? "Reject Null hypothesis" : "Accept Null hypothesis")
        << ", successes = " << result.successes << ", samples = " << result.samples << std::endl;
    return std::string();
  }
  // A missing estimate prints as 0 here, while the JSON record leaves its key out.
  out << result.label << ": estimate = " << result.estimate.value_or(0)
      << ", successes = " << result.successes << ", samples = " << result.samples;
  if (!result.error.empty()) {
    // The line stays unfinished: what is written so far goes out before
    // the error line.
    out << std::flush;
    return result.error;
  }
  if (result.bound)
    out << ", C-H bound = " << *result.bound;
  // An interval that is present but not marked as shown is left out here; the JSON record has it
  // regardless.
  if (result.intervalShown && result.interval)
    out << ", interval = [" << result.interval->lower << ", " << result.interval->upper << "]";
  out << std::endl;
  return std::string();
}

void TextWriter::report(const SessionReport &report) {
  for (const ReportField &field : report.extra)
    if (!field.title.empty())
      out << field.title << ": " << field.value << std::endl;
  out << "Elapsed cpu time: " << report.cpuSeconds << std::endl;
  out << "Elapsed wall time: " << report.wallSeconds << std::endl;
}

std::string JsonLinesWriter::decision(const Result &result) {
  if (result.verdict == Verdict::Undecided)
    return undecidedError(result);
  // The ordered type keeps keys in the order of insertion, so the assignments below fix the order
  // within the line.
  nlohmann::ordered_json record;
  record["record"] = "decision";
  record["label"] = result.label;
  record["keyword"] = result.keyword;
  // Made an object explicitly: a default value is null, which is what a test without parameters
  // would otherwise show instead of {}.
  nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
  for (const Param &param : result.parameters.all())
    parameters[param.name] = param.value;
  record["parameters"] = parameters;
  record["verdict"] = verdictName(result.verdict);
  record["successes"] = result.successes;
  record["samples"] = result.samples;
  if (result.estimate)
    record["estimate"] = *result.estimate;
  if (result.interval)
    record["interval"] = {result.interval->lower, result.interval->upper};
  if (result.bound)
    record["bound"] = *result.bound;
  // Unlike the text line, the record is completed even with an error, which goes both into it and
  // back to the caller.
  if (!result.error.empty())
    record["error"] = result.error;
  out << record.dump() << std::endl;
  return result.error;
}

void JsonLinesWriter::report(const SessionReport &report) {
  nlohmann::ordered_json record;
  record["record"] = "report";
  record["samples"] = report.samples;
  record["successes"] = report.successes;
  record["cpu_seconds"] = report.cpuSeconds;
  record["wall_seconds"] = report.wallSeconds;
  // A field whose key repeats one set above, such as "samples", would replace that value, not add
  // a second entry.
  for (const ReportField &field : report.extra)
    record[field.key] = field.value;
  out << record.dump() << std::endl;
}

} // namespace smc
