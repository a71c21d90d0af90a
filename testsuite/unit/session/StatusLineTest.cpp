// The status line's texts: the driver programs' counts and rate, smc's
// estimate with the time left, and the planned sample count it is read
// from, which only undecided tests that know their size give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StatusLine.h"
#include "TestFile.h"

namespace {

TEST(StatusLine, Texts) {
  EXPECT_EQ(smc::statusText(116, 58, 12.25, 1, 3),
            "samples 116, successes 58, 12.2 samples/s, decided 1/3");
  struct Case {
    std::uint64_t samples, successes;
    double seconds;
    std::optional<std::uint64_t> needed;
    const char *text;
    const char *why;
  } cases[] = {
      {1000, 250, 10, std::nullopt, "samples 1000, 100/s, 0:10 elapsed, estimate 0.2500",
       "no planned size: no time left"},
      {1000, 250, 10, 7000, "samples 1000, 100/s, 0:10 elapsed, estimate 0.2500, 1:00 left",
       "6000 samples to go at 100/s"},
      {1000, 250, 10, 1000, "samples 1000, 100/s, 0:10 elapsed, estimate 0.2500",
       "the size is reached: nothing left to show"},
      {0, 0, 0, 10, "samples 0, 0/s, 0:00 elapsed, estimate 0.0000", "no rate yet"},
      {720000, 1, 3600, 1440000, "samples 720000, 200/s, 1:00:00 elapsed, estimate 0.0000, 1:00:00 left",
       "hours"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(smc::progressText(c.samples, c.successes, c.seconds, c.needed), c.text) << c.why;
}

// CHB knows its size (its bound); the slowest undecided one counts, and a
// decided one no longer does.
TEST(StatusLine, PlannedSamplesOfTheUndecidedTests) {
  const smc::SeedSource seed = [] { return 1ul; };
  smc::ParsedTests parsed =
      smc::parseTests({"CHB 0.1 0.9", "CHB 0.2 0.9", "SPRT 0.5 100 0.1"}, seed);
  ASSERT_EQ(parsed.error, "");
  std::vector<smc::Test *> tests;
  for (auto &t : parsed.tests)
    tests.push_back(t.get());
  EXPECT_EQ(tests[0]->plannedSamples(), std::optional<std::uint64_t>(116));
  EXPECT_EQ(tests[2]->plannedSamples(), std::nullopt);
  EXPECT_EQ(smc::samplesNeeded(tests), std::optional<std::uint64_t>(116));
  tests[0]->update(116, 10);
  EXPECT_EQ(smc::samplesNeeded(tests), std::optional<std::uint64_t>(29));
  tests[1]->update(29, 1);
  EXPECT_EQ(smc::samplesNeeded(tests), std::nullopt);
}

} // namespace
