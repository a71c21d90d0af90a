// CHB: the sample bound N (worked values, 64-bit bounds and the refusals),
// the fixed-size decision, the check order with every message, and the
// result line with its C-H bound tail and its unset-bound failure.
#include <gtest/gtest.h>

#include "Support.h"

#include <cstdio>
#include <string>

#include <unistd.h>

#include "CHB.h"

namespace {

smc::CHB *initialised(const std::string &line) {
  auto *test = new smc::CHB(line);
  test->init();
  return test;
}

// N = ceil(ln(1 / (1 - c)) / (2 delta^2)). The first five rows are the
// worked values; the others were computed with the same double operations
// in Python (math.log, math.ceil) and show bounds far beyond 32 bits.
TEST(CHB, SampleBoundMatchesReferenceValues) {
  const struct {
    const char *line;
    unsigned long N;
    const char *why;
  } cases[] = {
      {"CHB 0.1 0.9", 116, "ln 10 / 0.02 = 115.13"},
      {"CHB 0.1 0.95", 150, "ln 20 / 0.02 = 149.79"},
      {"CHB 0.05 0.99", 922, "ln 100 / 0.005 = 921.03"},
      {"CHB 0.01 0.95", 14979, "ln 20 / 0.0002 = 14978.66"},
      {"CHB 0.49 0.01", 1, "a bound below 1 rounds up to 1"},
      {"CHB 0.4999 0.5", 2, "delta just under 0.5 is accepted"},
      {"CHB 0.00001 0.95", 14978661368ul, "about 1.4979e10: beyond 32 bits"},
      {"CHB 5e-10 0.95", 5991464547107979264ul, "about 6e18: still below 2^63"},
      {"CHB 0.1 1e-17", 0, "1/(1 - c) rounds to 1: the bound is 0"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(initialised(c.line)->N, c.N) << c.line << ": " << c.why;
}

TEST(CHB, DecidesAtTheFirstCountReachingTheBound) {
  const struct {
    const char *line;
    unsigned long step;
    unsigned long samples;
    const char *why;
  } cases[] = {
      {"CHB 0.1 0.9", 1, 116, "one sample per call: exactly N"},
      {"CHB 0.1 0.9", 5, 120, "jumps of five overshoot 116; all 120 count"},
      {"CHB 0.1 0.9", 4, 116, "jumps of four land on 116"},
      {"CHB 0.49 0.01", 1, 1, "N = 1 decides at the first sample"},
  };
  for (const auto &c : cases) {
    smc::CHB *test = initialised(c.line);
    for (unsigned long n = c.step; test->status == 0 && n <= 1000; n += c.step)
      test->doTest(n, n / 3);
    EXPECT_EQ(test->status, 1) << c.why;
    EXPECT_EQ(test->samples, c.samples) << c.why;
    EXPECT_EQ(test->successes, c.samples / 3) << c.why;
    EXPECT_EQ(test->estimate, static_cast<double>(c.samples / 3) / c.samples) << c.why;
  }
}

TEST(CHB, RefusesBadParametersInOrder) {
  const struct {
    const char *line;
    const char *message;
    const char *why;
  } cases[] = {
      {"CHB 0.5 0.9", " : must have 0 < delta < 0.5", "0.5 itself is refused"},
      {"CHB 0 0.9", " : must have 0 < delta < 0.5", "delta = 0"},
      {"CHB -0.1 0.9", " : must have 0 < delta < 0.5", "negative delta"},
      {"CHB 0.7 -1", " : must have 0 < delta < 0.5", "delta first, though c is bad too"},
      {"CHB 0.1 0", " : must have c > 0", "c = 0"},
      {"CHB 0.1 -0.5", " : must have c > 0", "negative c"},
      {"CHB 0.1", " : must have c > 0", "a missing c stays 0"},
      {"CHB 0.1 1", " : must have c < 1", "c = 1: the bound is infinite"},
      {"CHB 0.1 1.5", " : must have c < 1", "c > 1: the logarithm is undefined"},
      {"CHB 1e-200 1.5", " : must have c < 1", "the c checks come before the bound"},
      {"CHB 3e-10 0.95", " : sample bound too large", "about 1.66e19 exceeds 2^63"},
      {"CHB 1e-200 0.95", " : sample bound too large", "delta^2 underflows: infinite bound"},
      {"CHB 1e-200 1e-17", " : sample bound too large", "0 times infinity: NaN bound"},
  };
  for (const auto &c : cases)
    EXPECT_EXIT(initialised(c.line), ::testing::ExitedWithCode(1), refusal(c.line, c.message))
        << c.why;
}

TEST(CHB, LabelAndResultLine) {
  const struct {
    const char *line;
    unsigned long x;
    const char *printed;
    const char *why;
  } cases[] = {
      {"CHB 0.1 0.9", 58,
       "CHB 0.1 0.9: estimate = 0.5, successes = 58, samples = 116, C-H bound = 116\n",
       "the worked example"},
      {"  chb 0.100 0.90 more words", 116,
       "chb 0.1 0.9: estimate = 1, successes = 116, samples = 116, C-H bound = 116\n",
       "case kept, numbers rewritten, extra words dropped"},
      {"CHB 0.00001 0.95", 0,
       "CHB 1e-05 0.95: estimate = 0, successes = 0, samples = 14978661368, "
       "C-H bound = 14978661368\n",
       "a bound beyond 32 bits printed in full"},
  };
  for (const auto &c : cases) {
    smc::CHB *test = initialised(c.line);
    test->doTest(test->N, c.x);
    ASSERT_NE(test->status, 0) << c.line;
    EXPECT_EQ(resultLine(*test), c.printed) << c.why;
  }
}

// With N = 0 the test decides at the first sample, and its result line stops
// after the sample count: that much is flushed to standard output, then the
// error goes to standard error and the process exits with status 1. Standard
// output is sent to standard error here so that the order is seen too.
TEST(CHB, UnsetBoundEndsTheResultLine) {
  smc::CHB *test = initialised("CHB 0.1 1e-17");
  ASSERT_EQ(test->N, 0u);
  test->doTest(1, 1);
  ASSERT_EQ(test->status, 1);
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        test->printResult();
      },
      ::testing::ExitedWithCode(1),
      "^" + literal("CHB 0.1 1e-17: estimate = 1, successes = 1, samples = 1N has not been set") +
          "\n$");
}

} // namespace
