// The base seed of a run: reading SMC_SEED, the default that mixes the clock
// with the process id, and Lai's tie-breaking generator taking it too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gsl/gsl_rng.h>

#include "Frontend.h"
#include "Lai.h"
#include "Seed.h"

namespace {

// The table covers both ends of the 32-bit range and the spellings that a lenient number parser
// would accept, such as a sign, blanks or an exponent.
TEST(Seed, ParsesOnlyWholeNumbersInRange) {
  struct Case {
    const char *text;
    bool valid;
    std::uint32_t seed;
    const char *why;
  } cases[] = {
      {"0", true, 0, "the smallest"},
      {"4294967295", true, 4294967295u, "the largest, 2^32 - 1"},
      {"12345", true, 12345, "an ordinary seed"},
      {"007", true, 7, "leading zeros are still a whole number"},
      {"4294967296", false, 0, "2^32 is out of range"},
      {"99999999999999999999999", false, 0, "far out of range, beyond 64 bits"},
      {"", false, 0, "set but empty"},
      {"-1", false, 0, "no sign"},
      {"+1", false, 0, "no plus sign either"},
      {" 1", false, 0, "no leading blank"},
      {"1 ", false, 0, "no trailing blank"},
      {"1.0", false, 0, "no fraction"},
      {"1e3", false, 0, "no exponent"},
      {"0x10", false, 0, "no hexadecimal"},
      {"abc", false, 0, "not a number"},
  };
  for (const Case &c : cases) {
    std::uint32_t seed = 99;
    EXPECT_EQ(smc::parseSeed(c.text, seed), c.valid) << c.why;
    // The seed is compared only for accepted texts; what a rejected text leaves in it is not laid
    // down here.
    if (c.valid) {
      EXPECT_EQ(seed, c.seed) << c.why;
    }
  }
}

// The second is a constant, so the result does not depend on when the test runs. The set drops
// duplicates, so a size of 40000 means that no two of these process ids share a seed.
TEST(Seed, ProcessesStartedInOneSecondGetDifferentSeeds) {
  const std::time_t now = 1718000000;
  std::set<std::uint32_t> seeds;
  for (pid_t pid = 1; pid <= 40000; ++pid)
    seeds.insert(smc::mixSeed(now, pid));
  EXPECT_EQ(seeds.size(), 40000u) << "every process id its own seed";
  EXPECT_NE(smc::mixSeed(now, 100), smc::mixSeed(now + 1, 100)) << "and every second";
  EXPECT_EQ(smc::mixSeed(now, 100), smc::mixSeed(now, 100)) << "a function of both alone";
}

TEST(Seed, ErrorLineForAnInvalidValue) {
  struct Case {
    const char *value; // null: unset
    const char *error;
  } cases[] = {
      {nullptr, ""},
      {"42", ""},
      {"4294967295", ""},
      {"abc", "Error: SMC_SEED is not a whole number from 0 to 4294967295: abc"},
      {"-5", "Error: SMC_SEED is not a whole number from 0 to 4294967295: -5"},
      {"", "Error: SMC_SEED is not a whole number from 0 to 4294967295: "},
  };
  const char *saved = std::getenv("SMC_SEED");
  // Copied before the loop, because setenv and unsetenv may invalidate the text that getenv points
  // to. Afterwards saved only tells whether the variable was set at all.
  const std::string keep = saved != nullptr ? saved : "";
  for (const Case &c : cases) {
    if (c.value == nullptr)
      unsetenv("SMC_SEED");
    else
      setenv("SMC_SEED", c.value, 1);
    EXPECT_EQ(smc::seedError(), c.error) << (c.value ? c.value : "unset");
  }
  if (saved != nullptr)
    setenv("SMC_SEED", keep.c_str(), 1);
  else
    unsetenv("SMC_SEED");
}

// The C library takes srand(0) as srand(1); the base seed 0 must still start
// a sequence of its own, and every other base seed must keep the sequence
// that srand gives it (the seeds of earlier runs stay valid).
TEST(Seed, EveryBaseSeedSeedsTheCLibraryGeneratorItsOwnWay) {
  // Seeds afresh on each call, so the eight values depend on x alone. That also makes the order in
  // which a comparison evaluates its two calls irrelevant.
  const auto firstValues = [](std::uint32_t x) {
    smc::seedCLibrary(x);
    std::vector<int> values;
    for (int i = 0; i < 8; ++i)
      values.push_back(std::rand());
    return values;
  };
  EXPECT_NE(firstValues(0), firstValues(1)) << "0 and 1 must give different runs";
  EXPECT_EQ(firstValues(0), firstValues(0)) << "0 is a seed like any other: repeatable";
  for (std::uint32_t x : {1u, 2u, 7u, 4242u, 4294967295u}) {
    // The plain sequence is collected in full before firstValues runs, since both use the C
    // library's single generator state and mixing them would disturb both.
    std::srand(x);
    std::vector<int> plain;
    for (int i = 0; i < 8; ++i)
      plain.push_back(std::rand());
    EXPECT_EQ(firstValues(x), plain) << "x = " << x << " must keep srand(x)'s sequence";
  }
}

// The test below relies on this: it asks for the run's seed again, after the tests were parsed, to
// work out the expected value.
TEST(Seed, FixedForTheWholeRun) { EXPECT_EQ(smc::runSeed(), smc::runSeed()); }

// Lai's generator is seeded with rand() after srand(x), x the run's seed.
TEST(Seed, LaiTakesItsTieBreakingSeedFromTheRunSeed) {
  const smc::ParsedTests parsed = smc::parseTests({"Lai 0.5 0.001", "Lai 0.9 0.01"}, smc::testSeed);
  ASSERT_EQ(parsed.tests.size(), 2u);
  // A cast to a reference throws if the object is not a Lai, so no null check is needed.
  auto &first = dynamic_cast<smc::Lai &>(*parsed.tests[0]);
  auto &second = dynamic_cast<smc::Lai &>(*parsed.tests[1]);
  // Seeding must come directly before the rand() below; any other call to rand() in between would
  // shift the expected seed.
  smc::seedCLibrary(smc::runSeed());
  gsl_rng *expected = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(expected, static_cast<unsigned long>(std::rand()));
  // Kept in a variable because each gsl_rng_get advances its generator. Both Lai objects are
  // compared with the first number, which a second call on expected would not return.
  const unsigned long value = gsl_rng_get(expected);
  EXPECT_EQ(gsl_rng_get(first.rng), value);
  EXPECT_EQ(gsl_rng_get(second.rng), value) << "every Lai line of a run alike";
  gsl_rng_free(expected);
}

} // namespace
