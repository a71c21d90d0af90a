// Helpers shared by the unit tests of the statistical test classes.
#ifndef SMC_UNIT_TESTS_SUPPORT_H
#define SMC_UNIT_TESTS_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <gsl/gsl_errno.h>

#include "Test.h"

// Extreme posteriors must give 0, 1 or NaN, not GSL's default abort, as in
// the programs, which switch the handler off at start-up.
class GslErrorsOff : public ::testing::Environment {
public:
  void SetUp() override { gsl_set_error_handler_off(); }
};
inline ::testing::Environment *const gslErrorsOff =
    ::testing::AddGlobalTestEnvironment(new GslErrorsOff);

// A decimal form that reads back as exactly the same double.
inline std::string exact(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Escapes a literal for the extended regular expressions of death tests.
inline std::string literal(const std::string &text) {
  std::string pattern;
  for (char ch : text) {
    if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos)
      pattern += '\\';
    pattern += ch;
  }
  return pattern;
}

// Success counts as functions of the sample count, for feeding tests.
inline unsigned long all(unsigned long n) { return n; }
inline unsigned long none(unsigned long) { return 0; }
inline unsigned long half(unsigned long n) { return n / 2; }
inline unsigned long tenth(unsigned long n) { return n / 10; }

// Feeds the test the cumulative counts n = step, 2 step, ... with
// successes(n) successes, until it decides or n would pass limit.
inline void feed(smc::Test &test, unsigned long (*successes)(unsigned long), unsigned long step,
                 unsigned long limit) {
  for (unsigned long n = step; test.status == 0 && n <= limit; n += step)
    test.doTest(n, successes(n));
}

// What printResult writes on standard output.
inline std::string resultLine(smc::Test &test) {
  ::testing::internal::CaptureStdout();
  test.printResult();
  return ::testing::internal::GetCapturedStdout();
}

// The death-test pattern of a refused test line: the line as given, then
// the message, and nothing else on standard error.
inline std::string refusal(const std::string &line, const std::string &message) {
  return "^" + literal(line + message) + "\n$";
}

#endif
