// SPRT: decision points, strict comparisons and counts that jump.
#include <gtest/gtest.h>

#include "SPRT.h"

namespace {

smc::SPRT *initialised(const std::string &line) {
  auto *test = new smc::SPRT(line);
  test->init();
  return test;
}

// Feeds n = step, 2 step, ... with every sample a success (or a failure)
// until the test decides or limit samples have gone by.
void feedConstant(smc::Test &test, bool success, unsigned long step, unsigned long limit) {
  for (unsigned long n = step; n <= limit && test.status == 0; n += step)
    test.doTest(n, success ? n : 0);
}

struct Decision {
  const char *line;
  bool success;
  unsigned long step;
  int status;
  unsigned long samples;
  const char *why;
};

TEST(SPRT, DecidesAtTheWorkedSamples) {
  const Decision cases[] = {
      {"SPRT 0.5 100 0.1", true, 1, 2, 12, "llr 4.866 > ln 100 only at the 12th success"},
      {"SPRT 0.5 100 0.1", false, 1, 1, 12, "mirror image: rejects at the 12th failure"},
      {"SPRT 0.5 100 0.1", true, 5, 2, 15, "counts jumping by five decide at 15"},
      {"SPRT 0.5 100 0.1", false, 4, 1, 12, "jumps of four land on 12 exactly"},
  };
  for (const Decision &d : cases) {
    smc::SPRT *test = initialised(d.line);
    feedConstant(*test, d.success, d.step, 1000);
    EXPECT_EQ(test->status, d.status) << d.why;
    EXPECT_EQ(test->samples, d.samples) << d.why;
    EXPECT_EQ(test->successes, d.success ? d.samples : 0) << d.why;
  }
}

TEST(SPRT, AlternatingOutcomesNeverDecide) {
  smc::SPRT *test = initialised("SPRT 0.5 100 0.1");
  for (unsigned long n = 1; n <= 10000; ++n)
    test->doTest(n, (n + 1) / 2);
  EXPECT_EQ(test->status, 0);
  EXPECT_EQ(test->samples, 0u);
}

} // namespace
