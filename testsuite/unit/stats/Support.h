// Helpers shared by the unit tests of the statistical tests: building a
// test through the registry, feeding it counts, running a decision table,
// and its result line.
#ifndef SMC_UNIT_STATS_SUPPORT_H
#define SMC_UNIT_STATS_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include <gsl/gsl_errno.h>

#include "Registry.h"
#include "ResultWriter.h"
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

// What building the line through the registry gives, with a generator seed
// of 1 for a test that has one.
inline smc::Built buildLine(const std::string &line) {
  const smc::TestRow *row = smc::findRow(line);
  if (row == nullptr)
    return smc::Built{nullptr, smc::ParamError{line, " : no such keyword"}, std::nullopt};
  return smc::buildTest(*row, line, [] { return 1ul; });
}

// A test of class T built from a line that every check must pass; a
// refused line or a wrong class ends the test program with the reason.
template <class T> std::unique_ptr<T> built(const std::string &line) {
  smc::Built b = buildLine(line);
  T *test = dynamic_cast<T *>(b.test.get());
  if (test == nullptr) {
    std::fprintf(stderr, "not built as expected: %s%s\n", line.c_str(), b.error.reason.c_str());
    std::abort();
  }
  b.test.release();
  return std::unique_ptr<T>(test);
}

// The error line of a refused line; empty when the line is accepted.
inline std::string refusal(const std::string &line) {
  const smc::Built b = buildLine(line);
  return b.test == nullptr ? b.error.text() : std::string();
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
  for (unsigned long n = step; test.verdict() == smc::Verdict::Undecided && n <= limit; n += step)
    test.update(n, successes(n));
}

// A random sequence of outcomes fed as cumulative counts: Bernoulli(p)
// samples, p becoming `later` after `switchAt` samples (a path that leaves
// the direction its counts had), handed over in jumps of 1 to maxJump
// samples (1: every sample, as smc check feeds them; more: as a team of
// threads or the validation study does).
class CountPath {
public:
  CountPath(std::uint64_t seed, double p, double later, unsigned long switchAt,
            unsigned long maxJump)
      : gen(seed), p(p), later(later), switchAt(switchAt), maxJump(maxJump) {}
  // The next counts.
  void next(unsigned long &n, unsigned long &x) {
    const unsigned long jump = maxJump > 1 ? 1 + gen() % maxJump : 1;
    for (unsigned long i = 0; i < jump; ++i, ++n)
      x += static_cast<double>(gen() >> 11) * 0x1.0p-53 < (n < switchAt ? p : later);
  }

private:
  std::mt19937_64 gen;
  double p, later;
  unsigned long switchAt, maxJump;
};

// One row of a decision table: the test line, the successes fed at the
// cumulative counts step, 2 step, ..., and the verdict and sample count at
// which it must decide, with why the row matters.
struct DecisionRow {
  const char *line;
  unsigned long (*successes)(unsigned long n);
  unsigned long step;
  smc::Verdict verdict;
  unsigned long samples;
  const char *why;
};

// The one decision-table runner: builds each row's test as class T, feeds
// it until it decides or the count would pass limit, and checks the
// verdict, the sample count and the successes there.
template <class T, std::size_t N>
void expectDecisions(const DecisionRow (&rows)[N], unsigned long limit) {
  for (const DecisionRow &row : rows) {
    auto test = built<T>(row.line);
    feed(*test, row.successes, row.step, limit);
    EXPECT_EQ(test->verdict(), row.verdict) << row.line << ": " << row.why;
    EXPECT_EQ(test->samples(), row.samples) << row.line << ": " << row.why;
    EXPECT_EQ(test->successes(), row.successes(row.samples)) << row.line << ": " << row.why;
  }
}

// What the text writer writes for the test's result.
inline std::string resultLine(const smc::Test &test) {
  std::ostringstream out;
  smc::TextWriter writer(out);
  const std::string error = writer.decision(test.result());
  EXPECT_EQ(error, "");
  return out.str();
}

#endif
