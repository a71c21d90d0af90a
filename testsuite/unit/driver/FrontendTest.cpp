// The driver programs' front end: Lai's seed and the texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gsl/gsl_rng.h>

#include "Frontend.h"
#include "Seed.h"
#include "Lai.h"

namespace {

// The front end's seed for a test's own generator is rand() right after
// srand(x), x the run's base seed, and a Lai built by the front end is
// seeded with it.
TEST(Frontend, SeedsLaisCoinFromTheRunSeed) {
  const smc::ParsedTests parsed = smc::parseTests({"LAI 0.5 0.001"}, smc::testSeed);
  std::srand(smc::runSeed());
  const unsigned long seed = static_cast<unsigned long>(std::rand());
  EXPECT_EQ(smc::testSeed(), seed);
  auto *lai = dynamic_cast<smc::Lai *>(parsed.tests.at(0).get());
  ASSERT_NE(lai, nullptr);
  gsl_rng *reference = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(reference, seed);
  EXPECT_EQ(gsl_rng_get(lai->rng), gsl_rng_get(reference));
  gsl_rng_free(reference);
}

TEST(Frontend, UsageTextNamesTheProgram) {
  // The whole text is compared byte for byte by the end-to-end tests; here
  // only the program name, which each program supplies.
  const std::string text = smc::usageText("smcrun_par");
  const std::string head =
      "\nUsage: smcrun_par <testfile> <BooleanNet-modelfile> <checker> <property> <trace> \n\n";
  const std::string tail = "\n\nEmpty lines and lines beginning with '#' are ignored.\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// The version is the CMake project version.
TEST(Frontend, HelpAndVersionTexts) {
  EXPECT_EQ(smc::versionLine("smcrun_par"), std::string("smcrun_par ") + SMC_PROJECT_VERSION);
  const std::string more = smc::helpMoreLine();
  EXPECT_EQ(more.back(), '\n');
  EXPECT_NE(more.find("smcrun(1)"), std::string::npos);
}

} // namespace
