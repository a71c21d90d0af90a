// The writers: the one place where results and the closing report become
// output. TextWriter writes the result lines and the timing report that the
// programs have always written; JsonLinesWriter writes one JSON object per
// line for programs that read the output (nlohmann-json).
#ifndef SMC_WRITER_H
#define SMC_WRITER_H

#include <ostream>
#include <string>
#include <vector>

#include "Result.h"

namespace smc {

// One extra line of the closing report: its JSON key, its title in the text
// report ("Number of threads"; empty: JSON only) and its value.
struct ReportField {
  std::string key;
  std::string title;
  long long value;
};

// The closing report of a run that every test has decided.
struct SessionReport {
  unsigned long samples = 0;
  unsigned long successes = 0;
  // Processor time, divided by the number of threads, and wall-clock time.
  double cpuSeconds = 0;
  long long wallSeconds = 0;
  // Written before the times, in this order.
  std::vector<ReportField> extra;
};

class ResultWriter {
public:
  virtual ~ResultWriter() = default;
  // Writes one test's decision. Returns the error line that must end the
  // run (the result of an undecided test, or a result that carries an
  // error, written up to its counts), or an empty string.
  virtual std::string decision(const Result &result) = 0;
  // Writes the closing report.
  virtual void report(const SessionReport &report) = 0;
};

// The error line of a result that cannot be written: an undecided one.
std::string undecidedError(const Result &result);

// The result lines and report as text, each line ended by std::endl (a
// flush, since the outside programs share the stream):
//   label ": Accept Null hypothesis, successes = " x ", samples = " n
//   label ": estimate = " e ", successes = " x ", samples = " n [", C-H bound = " N]
//       [", interval = [" lower ", " upper "]"] (the interval where the result shows it)
//   [title ": " value] ...  "Elapsed cpu time: " s  "Elapsed wall time: " s
class TextWriter : public ResultWriter {
public:
  explicit TextWriter(std::ostream &out) : out(out) {}
  std::string decision(const Result &result) override;
  void report(const SessionReport &report) override;

private:
  std::ostream &out;
};

// One JSON object per line, flushed:
//   {"record":"decision","label":..,"keyword":..,"parameters":{name: value, ..},
//    "verdict":"accept"|"reject"|"estimate","successes":x,"samples":n
//    [,"estimate":e][,"interval":[lower,upper]][,"bound":N][,"error":..]}
//   {"record":"report","samples":n,"successes":x,"cpu_seconds":s,"wall_seconds":s
//    [,key: value]..}
// A number that is not finite is written as null.
class JsonLinesWriter : public ResultWriter {
public:
  explicit JsonLinesWriter(std::ostream &out) : out(out) {}
  std::string decision(const Result &result) override;
  void report(const SessionReport &report) override;

private:
  std::ostream &out;
};

} // namespace smc

#endif
