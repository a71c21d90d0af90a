// CHB: the sample bound N (worked values, 64-bit bounds and the refusals),
// the fixed-size decision, the check order with every message, and the
// result line with its C-H bound tail and its unset-bound failure.
#include <gtest/gtest.h>

#include "Support.h"

#include <sstream>
#include <string>

#include "CHB.h"

namespace {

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
    EXPECT_EQ(built<smc::CHB>(c.line)->N, c.N) << c.line << ": " << c.why;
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
    auto test = built<smc::CHB>(c.line);
    for (unsigned long n = c.step; test->verdict() == smc::Verdict::Undecided && n <= 1000; n += c.step)
      test->update(n, n / 3);
    EXPECT_EQ(test->verdict(), smc::Verdict::EstimateReady) << c.why;
    EXPECT_EQ(test->samples(), c.samples) << c.why;
    EXPECT_EQ(test->successes(), c.samples / 3) << c.why;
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
    EXPECT_EQ(refusal(c.line), std::string(c.line) + c.message)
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
    auto test = built<smc::CHB>(c.line);
    test->update(test->N, c.x);
    ASSERT_NE(test->verdict(), smc::Verdict::Undecided) << c.line;
    EXPECT_EQ(resultLine(*test), c.printed) << c.why;
  }
}

// With N = 0 the test decides at the first sample, but its result carries
// the error "N has not been set": the text writer writes the line up to the
// sample count, with no line end, and hands the error back, which ends the
// run (the update pass's business, tested there and end to end).
TEST(CHB, UnsetBoundEndsTheResultLine) {
  auto test = built<smc::CHB>("CHB 0.1 1e-17");
  ASSERT_EQ(test->N, 0u);
  test->update(1, 1);
  ASSERT_EQ(test->verdict(), smc::Verdict::EstimateReady);
  const smc::Result result = test->result();
  EXPECT_EQ(result.error, "N has not been set");
  std::ostringstream out;
  smc::TextWriter writer(out);
  EXPECT_EQ(writer.decision(result), "N has not been set");
  EXPECT_EQ(out.str(), "CHB 0.1 1e-17: estimate = 1, successes = 1, samples = 1");
}

// The result of a decided CHB: the estimate, the interval estimate -+ delta
// inside [0, 1], and the bound; no error once N is set.
TEST(CHB, ResultCarriesEstimateIntervalAndBound) {
  auto test = built<smc::CHB>("CHB 0.1 0.9");
  EXPECT_FALSE(test->result().estimate.has_value()) << "nothing before the decision";
  test->update(116, 58);
  const smc::Result result = test->result();
  EXPECT_EQ(result.keyword, "CHB");
  EXPECT_EQ(result.family, smc::Family::Estimation);
  EXPECT_EQ(result.estimate.value_or(-1), 0.5);
  ASSERT_TRUE(result.interval.has_value());
  EXPECT_DOUBLE_EQ(result.interval->lower, 0.4);
  EXPECT_DOUBLE_EQ(result.interval->upper, 0.6);
  EXPECT_EQ(result.bound.value_or(0), 116u);
  EXPECT_EQ(result.error, "");
  auto high = built<smc::CHB>("CHB 0.1 0.9");
  high->update(116, 116);
  EXPECT_EQ(high->result().interval->upper, 1.0) << "clipped at 1";
  EXPECT_DOUBLE_EQ(high->result().interval->lower, 0.9);
}

} // namespace
