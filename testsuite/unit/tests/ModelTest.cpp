// The test model: what a freshly built test holds, the result lines of both
// families, the number format of labels and estimates, and the parameter
// reading convention (error lines, missing and malformed numbers).
#include <gtest/gtest.h>

#include <string>

#include "Estim.h"
#include "HTest.h"
#include "SPRT.h"

namespace {

// The families are abstract; these supply do-nothing operations so that
// their fields and result lines can be checked on their own.
class FakeHTest : public smc::HTest {
public:
  explicit FakeHTest(const std::string &line) : HTest(line) {}
  void init() override {}
  void doTest(unsigned long, unsigned long) override {}
};

class FakeEstim : public smc::Estim {
public:
  explicit FakeEstim(const std::string &line) : Estim(line) {}
  void init() override {}
  void doTest(unsigned long, unsigned long) override {}
};

std::string resultLine(smc::Test &test) {
  testing::internal::CaptureStdout();
  test.printResult();
  return testing::internal::GetCapturedStdout();
}

TEST(Construction, KeepsTheLineAsReadAndStartsUndecided) {
  const std::string line = "   sprt 0.90 1000.0 0.05 extra\r";
  smc::SPRT sprt(line);
  EXPECT_EQ(sprt.spec, line);
  EXPECT_EQ(sprt.status, 0);
  EXPECT_EQ(sprt.samples, 0u);
  EXPECT_EQ(sprt.successes, 0u);
  // Every parameter field starts at 0, so that a number missing from the
  // line reaches the range checks as 0.
  EXPECT_EQ(sprt.theta, 0.0);
  EXPECT_EQ(sprt.T, 0.0);
  EXPECT_EQ(sprt.delta, 0.0);

  FakeEstim estim("CHB 0.1 0.95");
  EXPECT_EQ(estim.spec, "CHB 0.1 0.95");
  EXPECT_EQ(estim.status, 0);
  EXPECT_EQ(estim.samples, 0u);
  EXPECT_EQ(estim.successes, 0u);
  EXPECT_EQ(estim.delta, 0.0);
  EXPECT_EQ(estim.c, 0.0);

  FakeHTest htest("BFT 0.5 10 1 1");
  EXPECT_EQ(htest.theta, 0.0);
}

TEST(ResultLine, HypothesisTestsSayRejectOrAccept) {
  struct Case {
    int status;
    unsigned long successes, samples;
    const char *expected;
    const char *why;
  } cases[] = {
      {1, 0, 12, "L 0.5: Reject Null hypothesis, successes = 0, samples = 12\n",
       "status 1 rejects"},
      {2, 12, 12, "L 0.5: Accept Null hypothesis, successes = 12, samples = 12\n",
       "status 2 accepts"},
      {2, 3, 7, "L 0.5: Accept Null hypothesis, successes = 3, samples = 7\n",
       "successes come before samples"},
      {1, 4294967296ul, 4294967297ul,
       "L 0.5: Reject Null hypothesis, successes = 4294967296, samples = 4294967297\n",
       "counts beyond 32 bits are written in full"},
  };
  for (const Case &c : cases) {
    FakeHTest test("L 0.5");
    test.status = c.status;
    test.successes = c.successes;
    test.samples = c.samples;
    EXPECT_EQ(resultLine(test), c.expected) << c.why;
  }
}

TEST(ResultLine, EstimatorsWriteTheEstimateInTheDefaultFormat) {
  struct Case {
    double estimate;
    unsigned long successes, samples;
    const char *expected;
    const char *why;
  } cases[] = {
      {1.0 / 3, 1, 3, "E 0.1 0.95: estimate = 0.333333, successes = 1, samples = 3\n",
       "six significant digits"},
      {0.5, 5, 10, "E 0.1 0.95: estimate = 0.5, successes = 5, samples = 10\n",
       "no trailing zeros"},
      {0.00001, 1, 100000, "E 0.1 0.95: estimate = 1e-05, successes = 1, samples = 100000\n",
       "exponent notation below 1e-4"},
  };
  for (const Case &c : cases) {
    FakeEstim test("E 0.1 0.95");
    test.status = 1;
    test.estimate = c.estimate;
    test.successes = c.successes;
    test.samples = c.samples;
    EXPECT_EQ(resultLine(test), c.expected) << c.why;
  }
}

TEST(ResultLineDeathTest, UndecidedTestsAreAnError) {
  FakeHTest htest("  Lai 0.5 0.001");
  EXPECT_EXIT(
      htest.printResult(), testing::ExitedWithCode(1),
      testing::Eq(std::string("Test.printResult() : test not completed:   Lai 0.5 0.001\n")));
  FakeEstim estim("CHB 0.1 0.95");
  EXPECT_EXIT(estim.printResult(), testing::ExitedWithCode(1),
              testing::Eq(std::string("Estim.printResult() : test not completed: CHB 0.1 0.95\n")));
}

TEST(FormatNumber, WritesWhatADefaultStreamWrites) {
  struct Case {
    double value;
    const char *expected;
    const char *why;
  } cases[] = {
      {0.90, "0.9", "trailing zeros dropped"},
      {1000.0, "1000", "no decimal point for a whole number"},
      {1000000, "1e+06", "exponent notation from 1e6 on"},
      {999999, "999999", "largest six-digit number stays fixed"},
      {1234567, "1.23457e+06", "rounded to six digits in exponent notation"},
      {123456.7, "123457", "rounded to six significant digits"},
      {0.00001, "1e-05", "exponent notation below 1e-4"},
      {0.0001, "0.0001", "1e-4 itself stays fixed"},
      {0.123456789, "0.123457", "six significant digits"},
      {1.0 / 3, "0.333333", "an estimate of one third"},
      {0.0, "0", "zero"},
      {-0.25, "-0.25", "sign kept"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(smc::formatNumber(c.value), c.expected) << c.why;
}

TEST(Label, InitRewritesSpecToTheCanonicalLabel) {
  struct Case {
    const char *line;
    const char *label;
    const char *why;
  } cases[] = {
      {"   sprt 0.90 1000.0 0.05 extra", "sprt 0.9 1000 0.05",
       "blanks and trailing words dropped, keyword case kept, numbers rewritten"},
      {"SPRT\t5e-1\t1E2\t.1", "SPRT 0.5 100 0.1", "tabs and other spellings of the numbers"},
      {"Sprt +0.5 1000000 0.1\r", "Sprt 0.5 1e+06 0.1", "exponent notation; CR ignored"},
      {"SPRT 0.123456789 10 0.00001", "SPRT 0.123457 10 1e-05", "rounded and small numbers"},
      {"SPRT 0.5 10 0.1x", "SPRT 0.5 10 0.1", "what follows the last number is not looked at"},
  };
  for (const Case &c : cases) {
    smc::SPRT test(c.line);
    test.init();
    EXPECT_EQ(test.spec, c.label) << c.why;
  }
}

TEST(ParamErrorDeathTest, LineAsReadThenTheMessage) {
  struct Case {
    const char *line;
    const char *message;
    const char *why;
  } cases[] = {
      {"SPRT 0.5 1 0.1", " : must have T > 1", "the plain form"},
      {"   sprt 0.50 1 0.1 extra", " : must have T > 1", "the line unchanged, blanks and all"},
      {"SPRT 0.5 1 0.1\r", " : must have T > 1", "a CR at the end stays in the line"},
      // Missing and malformed numbers leave fields at 0 (a failed read
      // also stops every later read), which the range checks refuse.
      {"SPRT", " : must have T > 1", "no number at all"},
      {"SPRT 0.5", " : must have T > 1", "T missing"},
      {"SPRT 0.5 10", " : must have 0 < delta < 0.5", "delta missing"},
      {"SPRT x 10 0.1", " : must have T > 1", "malformed theta stops the reading"},
      {"SPRT 0.5 ten 0.1", " : must have T > 1", "malformed T"},
      {"SPRT 0.5,10,0.1", " : must have T > 1", "commas are no separators"},
      {"SPRT 0.5 10 -", " : must have 0 < delta < 0.5", "a lone sign is no number"},
      {"SPRT 0.5 1e999 0.1", " : must have 0 < delta < 0.5",
       "an out-of-range T fails the stream, so delta is never read"},
  };
  for (const Case &c : cases) {
    smc::SPRT test(c.line);
    EXPECT_EXIT(test.init(), testing::ExitedWithCode(1),
                testing::Eq(std::string(c.line) + c.message + "\n"))
        << c.why;
  }
}

} // namespace
