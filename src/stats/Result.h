// Result: what a statistical test has found, as plain data. Every test
// reports through one Result (its label, keyword and parameters, its verdict
// and counts, and an estimator's estimate with what it stands for); the
// writers in the driver turn Results into text or JSON. Nothing here prints.
#ifndef SMC_RESULT_H
#define SMC_RESULT_H

#include <optional>
#include <string>
#include <vector>

namespace smc {

// Where a test stands. A hypothesis test ends in Accept or Reject (of its
// null hypothesis), an estimator in EstimateReady; a test never goes back to
// Undecided once it has decided.
enum class Verdict { Undecided, Accept, Reject, EstimateReady };

// The two families of tests: the usage text lists them apart, and their
// result lines differ.
enum class Family { Hypothesis, Estimation };

// The closed interval from lower to upper.
struct Interval {
  double lower;
  double upper;
};

// One parameter of a test line: its name (as the registry declares it) and
// its value as read.
struct Param {
  const char *name;
  double value;
};

// The parameters of one test line, in reading order, as results report
// them. A test reads its own typed parameters (its class's Parameters
// struct, filled by the registry), never a value by name.
class Params {
public:
  void add(const char *name, double value);
  const std::vector<Param> &all() const { return list; }
  // For readers of results (the validation study): the value of the named
  // parameter, or nothing when the test has no such one.
  std::optional<double> find(const std::string &name) const;

private:
  std::vector<Param> list;
};

struct Result {
  // The canonical label: the keyword as written, then each parameter in the
  // default number format. It begins every result line.
  std::string label;
  // The registry's keyword (upper case), whatever the case written.
  std::string keyword;
  Family family = Family::Hypothesis;
  Params parameters;
  Verdict verdict = Verdict::Undecided;
  // The cumulative counts that the deciding update received; 0 until then.
  unsigned long successes = 0;
  unsigned long samples = 0;
  // Estimators only, once decided: the estimate, the interval it stands for
  // and, for a test whose sample size is fixed in advance, that size.
  std::optional<double> estimate;
  std::optional<Interval> interval;
  std::optional<unsigned long> bound;
  // Whether the text line ends with the interval (CS, whose interval is
  // what it promises; the other estimators promise estimate -+ delta).
  bool intervalShown = false;
  // Estimators only, once decided: what the interval is proved to be, in
  // words with its figure ("coverage at least 0.9 (Hoeffding)").
  std::string guarantee;
  // Non-empty when the decision cannot be reported in full: a writer then
  // writes the result up to the counts, and the run ends with this line as
  // its error.
  std::string error;
};

// Formats a double as a standard stream does with no flags set (%g with six
// significant digits): the number format of labels and estimates.
std::string formatNumber(double value);

} // namespace smc

#endif
