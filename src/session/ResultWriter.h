// The writers: the one place where results and the closing report become
// output. Every program writes through a ResultWriter: the decisions as the
// tests make them, the tests left undecided when a run stops, the interval
// lines of the estimators and the closing report. TextWriter writes the
// lines the programs have always written (the driver programs' timing report,
// or smc's summary); JsonLinesWriter writes one JSON object per line for
// programs that read the output (nlohmann-json).
#ifndef SMC_RESULTWRITER_H
#define SMC_RESULTWRITER_H

#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Result.h"

namespace smc {

// The value of a report line: a whole number, a real number, a text, a
// table of named real numbers (text: "name value, ..."; JSON: an object),
// or assignments of values to names (text: "name=value, ..."; JSON: an
// object, a value of decimal digits as a number, any other as a string).
struct ReportValue {
  enum class Kind { Integer, Real, Text, Table, Assignments };
  Kind kind = Kind::Integer;
  long long integer = 0;
  double real = 0;
  std::string text;
  std::vector<std::pair<std::string, double>> table;
  std::vector<std::pair<std::string, std::string>> assignments;
  ReportValue() = default;
  template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  ReportValue(T value) : kind(Kind::Integer), integer(static_cast<long long>(value)) {}
  ReportValue(double value) : kind(Kind::Real), real(value) {}
  ReportValue(std::string value) : kind(Kind::Text), text(std::move(value)) {}
  ReportValue(const char *value) : kind(Kind::Text), text(value) {}
  ReportValue(std::vector<std::pair<std::string, double>> value)
      : kind(Kind::Table), table(std::move(value)) {}
  ReportValue(std::vector<std::pair<std::string, std::string>> value)
      : kind(Kind::Assignments), assignments(std::move(value)) {}
};

// One extra line of the closing report: its JSON key (empty: text only),
// its title in the text report ("Number of threads"; empty: JSON only) and
// its value. A line that reads differently in the two is two fields, one
// without a key and one without a title.
struct ReportField {
  std::string key;
  std::string title;
  ReportValue value;
};

// The closing report of a run.
struct SessionReport {
  unsigned long samples = 0;
  unsigned long successes = 0;
  // Processor time (divided by the number of threads in the seed
  // programs) and wall-clock time, in seconds.
  double cpuSeconds = 0;
  double wallSeconds = 0;
  // Written before the times in the text report, after them in JSON, in
  // this order.
  std::vector<ReportField> extra;
  // A comparison's report: its successes are those of two models, given in
  // its result lines, so the report gives the samples alone.
  bool paired = false;
  // A run of SPLIT tests alone draws no samples: its report counts the
  // repetitions and steps (in extra) instead of "Samples:"/"Successes:".
  bool sampled = true;
};

// How a comparison of two models ended: its interval narrow enough, one of
// the decisions of a deciding run, or stopped at the sample limit first.
enum class ComparisonEnd { Narrow, Raises, Lowers, Within, Undecided };

// The result of comparing one property's probability on models A and B:
// each model's counts and estimate, and the interval for p_B - p_A.
struct Comparison {
  unsigned long samples = 0, successesA = 0, successesB = 0;
  double estimateA = 0, estimateB = 0, estimate = 0, lower = -1, upper = 1;
  double coverage = 0, delta = 0;
  ComparisonEnd end = ComparisonEnd::Undecided;
};

// The result of a SPLIT test (smc check): the probability of a rare event by
// importance splitting, over independent repetitions; decided once the
// second stage of its rule is complete, undecided at the repetition cap.
struct SplitResult {
  std::string label; // "SPLIT 0.2 0.95"
  double r = 0, c = 0;
  bool decided = false;
  double estimate = 0, lower = 0, upper = 0;
  unsigned long long levels = 0, runs = 0, steps = 0;
};

class ResultWriter {
public:
  virtual ~ResultWriter() = default;
  // Writes one test's decision. Returns the error line that must end the
  // run (the result of an undecided test, or a result that carries an
  // error, written up to its counts), or an empty string.
  virtual std::string decision(const Result &result) = 0;
  // Writes a test that a stopped run leaves undecided, at the run's counts.
  virtual void undecided(const Result &result, unsigned long samples, unsigned long successes) = 0;
  // Writes the interval of a decided estimator, after the decisions.
  virtual void interval(const Result &result) = 0;
  // Writes the closing report.
  virtual void report(const SessionReport &report) = 0;
  // Writes that the test files held no test: the run ends there.
  virtual void noTests() = 0;
  // Writes the result of a comparison of two models.
  virtual void comparison(const Comparison &comparison) = 0;
  // Writes the result of a SPLIT test (only smc check has them: a writer
  // that never sees one keeps this empty default).
  virtual void split(const SplitResult &) {}
};

// The error line of a result that cannot be written: an undecided one.
std::string undecidedError(const Result &result);

// How the text report reads: the driver programs' timing lines, or smc's
// summary.
enum class ReportStyle { Timing, Summary };

// The result lines and report as text, each line ended by std::endl (a
// flush, since the outside programs share the stream):
//   label ": Accept Null hypothesis, successes = " x ", samples = " n
//   label ": estimate = " e ", successes = " x ", samples = " n [", C-H bound = " N]
//       [", interval = [" lower ", " upper "]"] (the interval where the result shows it)
//   label ": undecided, successes = " x ", samples = " n
//   label ": interval = [" lower ", " upper "], " guarantee
// Timing:  [title ": " value] ...  "Elapsed cpu time: " s  "Elapsed wall time: " whole s
// Summary: "Samples: " n  "Successes: " x  [title ": " value] ...
//          "CPU time: " s.sss " s"  "Wall time: " s.sss " s"
//   "No test requested - exiting ..."
// A comparison (the report then has no "Successes:" line):
//   "A: estimate = " e ", successes = " x ", samples = " n     (and B)
//   "B - A: estimate = " e ", interval = [" lower ", " upper "], coverage at least " C
//       " (anytime-valid)"
//   ["B - A: B raises the probability" | "B - A: B lowers the probability" |
//    "B - A: no difference larger than " D | "B - A: undecided"]
// A SPLIT test:
//   label ": estimate = " e ", interval = [" lower ", " upper "], levels = " L ", runs = " R
//   label ": undecided, estimate = " e ", levels = " L ", runs = " R
class TextWriter : public ResultWriter {
public:
  explicit TextWriter(std::ostream &out, ReportStyle style = ReportStyle::Timing)
      : out(out), style(style) {}
  std::string decision(const Result &result) override;
  void undecided(const Result &result, unsigned long samples, unsigned long successes) override;
  void interval(const Result &result) override;
  void report(const SessionReport &report) override;
  void noTests() override;
  void comparison(const Comparison &comparison) override;
  void split(const SplitResult &result) override;

private:
  std::ostream &out;
  ReportStyle style;
};

// One JSON object per line, flushed:
//   {"record":"decision","label":..,"keyword":..,"parameters":{name: value, ..},
//    "verdict":"accept"|"reject"|"estimate"|"undecided","successes":x,"samples":n,
//    "fraction":x/n (null when n = 0)[,"estimate":e][,"interval":[lower,upper]]
//    [,"bound":N][,"error":..]}
//   (the fraction is what was observed; an estimator's estimate may differ:
//   CS's is the midpoint of its interval)
//   {"record":"report","samples":n,"successes":x,"cpu_seconds":s,"wall_seconds":s
//    [,key: value]..}
//   {"record":"no_test","message":"No test requested - exiting ..."}
//   {"record":"estimate","label":"A"|"B","estimate":e,"successes":x,"samples":n,
//    "fraction":x/n}
//   {"record":"difference","label":"B - A","estimate":e,"interval":[lower,upper],
//    "coverage":C,"anytime_valid":true,"samples":n,
//    "end":"narrow"|"raises"|"lowers"|"within"|"undecided","delta":D}
//   (a comparison's report has no "successes")
//   {"record":"split","label":..,"keyword":"SPLIT","parameters":{"r":r,"c":c},
//    "verdict":"estimate"|"undecided","estimate":e[,"interval":[lower,upper],
//    "interval_kind":"asymptotic"],"levels":L,"runs":R,"simulated_steps":S}
// The intervals are in the decision records already: interval() writes
// nothing. A number that is not finite is written as null.
class JsonLinesWriter : public ResultWriter {
public:
  explicit JsonLinesWriter(std::ostream &out) : out(out) {}
  std::string decision(const Result &result) override;
  void undecided(const Result &result, unsigned long samples, unsigned long successes) override;
  void interval(const Result &) override {}
  void report(const SessionReport &report) override;
  void noTests() override;
  void comparison(const Comparison &comparison) override;
  void split(const SplitResult &result) override;

private:
  std::ostream &out;
};

} // namespace smc

#endif
