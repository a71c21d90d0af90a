// Test: the abstract statistical test that the sampling loops feed.
//
// A test is built from its test-file line, initialised once (init reads and
// checks its parameters and rewrites spec to the canonical label), then fed
// the cumulative sample and success counts through doTest until it decides,
// when the driver has it print its result line once. Objects live until the
// process exits; there is deliberately no virtual destructor.
#ifndef SMC_TEST_H
#define SMC_TEST_H

#include <sstream>
#include <string>

namespace smc {

class Test {
public:
  explicit Test(const std::string &line);

  // The three operations, in this slot order.
  virtual void init() = 0;
  virtual void doTest(unsigned long n, unsigned long x) = 0;
  virtual void printResult() = 0;

  // The label: the line as read until init succeeds, the canonical label
  // after that. It begins every result line and every parameter error line.
  std::string spec;
  // 0 undecided; 1 null hypothesis rejected or estimate ready; 2 accepted.
  int status;
  // The cumulative counts that the deciding doTest call received.
  unsigned long samples;
  unsigned long successes;

protected:
  // Records a decision taken on the counts (n, x).
  void decide(int newStatus, unsigned long n, unsigned long x);
  // Writes spec followed by message (which begins with " : ") as one line on
  // standard error and ends the process with status 1.
  [[noreturn]] void paramError(const char *message) const;
};

// Ends the process with the given status. Every exit of the programs goes
// through here, so that a program running on several processes can end
// them all: it sets endProcessHook, which must not return. Without a hook
// this is std::exit.
[[noreturn]] void endProcess(int status);
extern void (*endProcessHook)(int status);

// Formats a double as a standard stream does with no flags set (%g with six
// significant digits): the number format of labels and estimates.
std::string formatNumber(double value);

// Reads the keyword and then each parameter, in order, by formatted stream
// extraction, and builds the canonical label from what was read. Parameters
// that are missing or malformed leave their field as it was (every field
// starts at 0), which the test's range checks then refuse.
class ParamReader {
public:
  explicit ParamReader(const std::string &line);
  ParamReader &operator>>(double &field);
  // The keyword as written, then one blank and each parameter's value as
  // read, in reading order.
  std::string label() const;

private:
  std::istringstream in;
  std::string keyword;
  double *fields[8];
  int count;
};

} // namespace smc

#endif
