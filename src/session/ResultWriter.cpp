// The text and JSON Lines writers (ResultWriter.h).
#include "ResultWriter.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace smc {

namespace {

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
  return "undecided";
}

// The observed fraction successes/samples of a JSON result record (null
// before any sample). An estimator's "estimate" may differ from it: CS's is
// the midpoint of its interval.
nlohmann::ordered_json observedFraction(unsigned long successes, unsigned long samples) {
  if (samples == 0)
    return nullptr;
  return static_cast<double>(successes) / static_cast<double>(samples);
}

// The head of a decision record: what the test is, its verdict and counts.
nlohmann::ordered_json decisionRecord(const Result &result, const char *verdict,
                                      unsigned long samples, unsigned long successes) {
  nlohmann::ordered_json record;
  record["record"] = "decision";
  record["label"] = result.label;
  record["keyword"] = result.keyword;
  nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
  for (const Param &param : result.parameters.all())
    parameters[param.name] = param.value;
  record["parameters"] = parameters;
  record["verdict"] = verdict;
  record["successes"] = successes;
  record["samples"] = samples;
  record["fraction"] = observedFraction(successes, samples);
  return record;
}

void writeText(std::ostream &out, const ReportValue &value) {
  switch (value.kind) {
  case ReportValue::Kind::Integer:
    out << value.integer;
    break;
  case ReportValue::Kind::Real:
    out << formatNumber(value.real);
    break;
  case ReportValue::Kind::Text:
    out << value.text;
    break;
  case ReportValue::Kind::Table:
    for (std::size_t i = 0; i < value.table.size(); ++i)
      out << (i == 0 ? "" : ", ") << value.table[i].first << " "
          << formatNumber(value.table[i].second);
    break;
  case ReportValue::Kind::Assignments:
    for (std::size_t i = 0; i < value.assignments.size(); ++i)
      out << (i == 0 ? "" : ", ") << value.assignments[i].first << "="
          << value.assignments[i].second;
    break;
  }
}

nlohmann::ordered_json jsonValue(const ReportValue &value) {
  switch (value.kind) {
  case ReportValue::Kind::Integer:
    return value.integer;
  case ReportValue::Kind::Real:
    return value.real;
  case ReportValue::Kind::Table: {
    nlohmann::ordered_json table = nlohmann::ordered_json::object();
    for (const auto &[name, number] : value.table)
      table[name] = number;
    return table;
  }
  case ReportValue::Kind::Assignments: {
    nlohmann::ordered_json table = nlohmann::ordered_json::object();
    for (const auto &[name, text] : value.assignments) {
      const bool number = !text.empty() && text.size() < 19 &&
                          text.find_first_not_of("0123456789") == std::string::npos;
      if (number)
        table[name] = std::stoll(text);
      else
        table[name] = text;
    }
    return table;
  }
  case ReportValue::Kind::Text:
    break;
  }
  return value.text;
}

std::string seconds(double s) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f s", s);
  return text;
}

const char *const noTestLine = "No test requested - exiting ...";

} // namespace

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
  if (result.intervalShown && result.interval)
    out << ", interval = [" << result.interval->lower << ", " << result.interval->upper << "]";
  out << std::endl;
  return std::string();
}

void TextWriter::undecided(const Result &result, unsigned long samples, unsigned long successes) {
  out << result.label << ": undecided, successes = " << successes << ", samples = " << samples
      << std::endl;
}

void TextWriter::interval(const Result &result) {
  if (!result.interval)
    return;
  out << result.label << ": interval = [" << formatNumber(result.interval->lower) << ", "
      << formatNumber(result.interval->upper) << "], " << result.guarantee << std::endl;
}

void TextWriter::report(const SessionReport &report) {
  if (style == ReportStyle::Summary && report.sampled) {
    out << "Samples: " << report.samples << "\n";
    if (!report.paired)
      out << "Successes: " << report.successes << "\n";
  }
  for (const ReportField &field : report.extra) {
    if (field.title.empty())
      continue;
    out << field.title << ": ";
    writeText(out, field.value);
    out << "\n";
  }
  if (style == ReportStyle::Summary) {
    out << "CPU time: " << seconds(report.cpuSeconds)
        << "\nWall time: " << seconds(report.wallSeconds) << std::endl;
    return;
  }
  out << "Elapsed cpu time: " << report.cpuSeconds << std::endl;
  out << "Elapsed wall time: " << static_cast<long long>(report.wallSeconds) << std::endl;
}

void TextWriter::noTests() { out << noTestLine << std::endl; }

void TextWriter::comparison(const Comparison &c) {
  out << "A: estimate = " << formatNumber(c.estimateA) << ", successes = " << c.successesA
      << ", samples = " << c.samples << std::endl;
  out << "B: estimate = " << formatNumber(c.estimateB) << ", successes = " << c.successesB
      << ", samples = " << c.samples << std::endl;
  out << "B - A: estimate = " << formatNumber(c.estimate) << ", interval = ["
      << formatNumber(c.lower) << ", " << formatNumber(c.upper) << "], coverage at least "
      << formatNumber(c.coverage) << " (anytime-valid)" << std::endl;
  switch (c.end) {
  case ComparisonEnd::Narrow:
    break;
  case ComparisonEnd::Raises:
    out << "B - A: B raises the probability" << std::endl;
    break;
  case ComparisonEnd::Lowers:
    out << "B - A: B lowers the probability" << std::endl;
    break;
  case ComparisonEnd::Within:
    out << "B - A: no difference larger than " << formatNumber(c.delta) << std::endl;
    break;
  case ComparisonEnd::Undecided:
    out << "B - A: undecided" << std::endl;
    break;
  }
}

std::string JsonLinesWriter::decision(const Result &result) {
  if (result.verdict == Verdict::Undecided)
    return undecidedError(result);
  nlohmann::ordered_json record =
      decisionRecord(result, verdictName(result.verdict), result.samples, result.successes);
  if (result.estimate)
    record["estimate"] = *result.estimate;
  if (result.interval)
    record["interval"] = {result.interval->lower, result.interval->upper};
  if (result.bound)
    record["bound"] = *result.bound;
  if (!result.error.empty())
    record["error"] = result.error;
  out << record.dump() << std::endl;
  return result.error;
}

void JsonLinesWriter::undecided(const Result &result, unsigned long samples,
                                unsigned long successes) {
  out << decisionRecord(result, "undecided", samples, successes).dump() << std::endl;
}

void JsonLinesWriter::report(const SessionReport &report) {
  nlohmann::ordered_json record;
  record["record"] = "report";
  record["samples"] = report.samples;
  if (!report.paired)
    record["successes"] = report.successes;
  record["cpu_seconds"] = report.cpuSeconds;
  record["wall_seconds"] = report.wallSeconds;
  for (const ReportField &field : report.extra)
    if (!field.key.empty())
      record[field.key] = jsonValue(field.value);
  out << record.dump() << std::endl;
}

void JsonLinesWriter::noTests() {
  nlohmann::ordered_json record;
  record["record"] = "no_test";
  record["message"] = noTestLine;
  out << record.dump() << std::endl;
}

void JsonLinesWriter::comparison(const Comparison &c) {
  auto side = [&](const char *label, double estimate, unsigned long successes) {
    nlohmann::ordered_json record;
    record["record"] = "estimate";
    record["label"] = label;
    record["estimate"] = estimate;
    record["successes"] = successes;
    record["samples"] = c.samples;
    record["fraction"] = observedFraction(successes, c.samples);
    out << record.dump() << std::endl;
  };
  side("A", c.estimateA, c.successesA);
  side("B", c.estimateB, c.successesB);
  static const char *const ends[] = {"narrow", "raises", "lowers", "within", "undecided"};
  nlohmann::ordered_json record;
  record["record"] = "difference";
  record["label"] = "B - A";
  record["estimate"] = c.estimate;
  record["interval"] = {c.lower, c.upper};
  record["coverage"] = c.coverage;
  record["anytime_valid"] = true;
  record["samples"] = c.samples;
  record["end"] = ends[static_cast<int>(c.end)];
  record["delta"] = c.delta;
  out << record.dump() << std::endl;
}

void TextWriter::split(const SplitResult &r) {
  out << r.label << ": ";
  if (r.decided)
    out << "estimate = " << formatNumber(r.estimate) << ", interval = [" << formatNumber(r.lower)
        << ", " << formatNumber(r.upper) << "]";
  else
    out << "undecided, estimate = " << formatNumber(r.estimate);
  out << ", levels = " << r.levels << ", runs = " << r.runs << std::endl;
}

void JsonLinesWriter::split(const SplitResult &r) {
  nlohmann::ordered_json record;
  record["record"] = "split";
  record["label"] = r.label;
  record["keyword"] = "SPLIT";
  record["parameters"] = {{"r", r.r}, {"c", r.c}};
  record["verdict"] = r.decided ? "estimate" : "undecided";
  record["estimate"] = r.estimate;
  if (r.decided) {
    record["interval"] = {r.lower, r.upper};
    record["interval_kind"] = "asymptotic";
  }
  record["levels"] = r.levels;
  record["runs"] = r.runs;
  record["simulated_steps"] = r.steps;
  out << record.dump() << std::endl;
}

} // namespace smc
