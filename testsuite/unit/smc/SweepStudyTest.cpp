// The sweep study's screens: --decide reads each row's difference from row 0
// (raises, lowers, within, undecided at a sample cap) and what it refuses;
// row 0's outcomes are drawn once and every screen row pairs with them, also
// past row 0's own samples; a screen row that takes row 0's runs where its
// node never moved has the counts of the same variant sampled on its own.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Program.h"
#include "SweepStudy.h"

namespace {

using smc::cli::SweepLine;
using smc::cli::SweepRequest;
using smc::cli::SweepStudy;
namespace engine = smc::engine;

// tiny.bn with two sinks more: C and D act on nothing, so knocking either
// out changes no other node's run (noise included: they still make their
// draws), and F<=10 (B & !A) has row 0's outcome on every sample.
std::string sinksModel() {
  const std::string path = testing::TempDir() + "sweep-sinks.bn";
  std::ofstream(path) << "@steps 10\n@noise 0.05\nA = Random\nB = False\nC = False\nD = False\n"
                         "B* = A\nC* = B\nD* = B and A\n";
  return path;
}

SweepRequest request(const std::string &model, const std::string &property, const std::string &vary,
                     const std::string &test) {
  SweepRequest r;
  r.model.path = model;
  r.expression = property;
  r.vary = vary;
  r.tests.push_back({false, test});
  r.seed = 7;
  r.threads = 2;
  return r;
}

// Runs the study; the lines of every row in order.
std::vector<std::vector<SweepLine>> sweep(SweepStudy &study, const SweepRequest &r) {
  const smc::cli::Distribution d = smc::cli::localDistribution();
  std::string error;
  EXPECT_TRUE(study.prepare(r, d, error)) << error;
  std::vector<std::vector<SweepLine>> rows;
  EXPECT_TRUE(study.run(
      d, [&](std::size_t, const std::vector<SweepLine> &lines) { rows.push_back(lines); }, error))
      << error;
  return rows;
}

TEST(SweepDecide, EachRowEndsAtItsReading) {
  const std::string tiny = std::string(SMC_SOURCE_DIR) + "/examples/tiny.bn";
  struct Row {
    const char *why, *property, *vary;
    double delta;
    std::optional<std::uint64_t> maxSamples;
    const char *reading;
  } rows[] = {
      {"A off: C never comes on (1/2 to 0)", "F<=10 C", "knockout=A", 0.05, {}, "lowers"},
      {"A on: C always comes on (1/2 to 1)", "F<=10 C", "overexpress=A", 0.05, {}, "raises"},
      {"C acts on nothing: a difference of exactly 0",
       "F<=10 (B & !A)",
       "knockout=C",
       0.05,
       {},
       "within"},
      {"the same, capped before the interval fits in +-0.01", "F<=10 (B & !A)", "knockout=C", 0.01,
       50, "undecided"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.why);
    SweepRequest r = request(tiny, row.property, row.vary, "CHB 0.1 0.9");
    r.decide = true;
    r.diffDelta = row.delta;
    r.maxSamples = row.maxSamples;
    SweepStudy study;
    const auto lines = sweep(study, r);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[1].size(), 2u);
    const SweepLine &difference = lines[1][1];
    EXPECT_EQ(difference.test, "B - A");
    EXPECT_EQ(difference.decision, row.reading);
    ASSERT_TRUE(difference.lower && difference.upper);
    if (difference.decision == "within") {
      EXPECT_GE(*difference.lower, -row.delta);
      EXPECT_LE(*difference.upper, row.delta);
    }
    EXPECT_EQ(study.anyUndecided(), std::string(row.reading) == "undecided");
    // The row samples on past its test's decision until the difference
    // decides: never fewer pairs than the test's samples.
    EXPECT_GE(difference.samples, lines[1][0].samples);
  }
}

TEST(SweepDecide, RefusesWhatItCannotDecide) {
  const std::string tiny = std::string(SMC_SOURCE_DIR) + "/examples/tiny.bn";
  struct Row {
    const char *vary;
    bool decide;
    std::optional<double> delta;
    const char *error;
  } rows[] = {
      {"noise=0,0.1", true, 0.05,
       "--decide: only the rows of a knockout or overexpress screen have a difference from row 0 "
       "to decide"},
      {"knockout=A", true, {}, "--decide needs --diff-delta D, the difference that counts as none"},
      {"knockout=A", false, 0.05, "--diff-delta is the margin of --decide: give both"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.error);
    SweepRequest r = request(tiny, "F<=10 C", row.vary, "CHB 0.1 0.9");
    r.decide = row.decide;
    r.diffDelta = row.delta;
    SweepStudy study;
    std::string error;
    EXPECT_FALSE(study.prepare(r, smc::cli::localDistribution(), error));
    EXPECT_EQ(error, row.error);
  }
}

// Row 0's outcomes are kept and paired with every screen row; a row that
// runs longer than row 0 draws row 0's later samples once more and keeps
// them, so the next row draws none again. A pairing off by one sample, or
// a kept outcome from another sample, would give C or D a difference from
// row 0.
TEST(SweepShare, RowZeroDrawnOnceAndPairedWithEveryRow) {
  SweepRequest r = request(sinksModel(), "F<=10 (B & !A)", "knockout=C,D", "CHB 0.1 0.9");
  r.decide = true;
  r.diffDelta = 0.02; // far more pairs than CHB 0.1 0.9's 116 samples
  SweepStudy study;
  const auto lines = sweep(study, r);
  ASSERT_EQ(lines.size(), 3u);
  const std::uint64_t row0 = lines[0][0].samples;
  for (std::size_t row = 1; row < 3; ++row) {
    SCOPED_TRACE(row);
    ASSERT_EQ(lines[row].size(), 2u);
    EXPECT_EQ(lines[row][0].successes, lines[0][0].successes);
    const SweepLine &difference = lines[row][1];
    EXPECT_EQ(difference.decision, "within");
    EXPECT_EQ(difference.estimate, 0.0);
    EXPECT_GT(difference.samples, row0);
    EXPECT_EQ(difference.samples, lines[1][1].samples) << "the same outcomes, the same stop";
  }
  // Row C drew row 0's samples past row0 again; row D drew none.
  EXPECT_EQ(study.wildRedrawn(), lines[1][1].samples - row0);
  EXPECT_GE(study.keptWild(), lines[1][1].samples);
}

// Each row of a screen against the same variant as a sweep of its own
// (--fix on the command line, one row, no screen: every run drawn): the
// same counts. Under sync and single updating, and under async without
// noise, a row takes row 0's runs where its node never moved; under async
// with noise it may not (a node's rule value, read within the step, can
// be flipped back before the step's state), and draws every run.
TEST(SweepShare, ScreenRowsHaveTheCountsOfTheirVariant) {
  const std::string cellcycle = std::string(SMC_SOURCE_DIR) + "/examples/cellcycle.bn";
  const std::string tiny = std::string(SMC_SOURCE_DIR) + "/examples/tiny.bn";
  const std::string tlgl = std::string(SMC_SOURCE_DIR) + "/examples/tlgl.sbml";
  const std::string survival = "F<=20 Apoptosis | G[20,60] (!Apoptosis & SPHK1 & S1P & PDGFR & "
                               "NFkB & sFas & !Fas & !Caspase)";
  struct Row {
    const char *why;
    std::string model, property;
    std::optional<engine::Scheme> scheme;
    std::optional<double> noise;
    const char *vary;
    bool reuses;
  } rows[] = {
      {"cell cycle, sync", cellcycle, "F<=20 CycB", engine::Scheme::Sync, std::nullopt,
       "knockout=*", true},
      {"cell cycle, sync with noise", cellcycle, "F<=20 CycB", engine::Scheme::Sync, 0.02,
       "overexpress=*", true},
      {"cell cycle, single with noise", cellcycle, "F<=20 (CycB & !Cdh1)", engine::Scheme::Single,
       0.02, "knockout=*", true},
      {"cell cycle, async", cellcycle, "F<=20 CycB", engine::Scheme::Async, std::nullopt,
       "knockout=*", true},
      {"cell cycle, async with noise: no row takes row 0's runs", cellcycle, "F<=20 CycB",
       engine::Scheme::Async, 0.05, "knockout=*", false},
      {"tiny, async with noise", tiny, "F<=10 C", engine::Scheme::Async, 0.1, "overexpress=*",
       false},
      // Where taking row 0's runs under async noise gave other counts.
      {"T-LGL, async with noise", tlgl, survival, engine::Scheme::Async, 0.01,
       "knockout=FasL,Caspase", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.why);
    SweepRequest r = request(row.model, row.property, row.vary, "CS 0.05 0.9");
    r.model.scheme = row.scheme;
    r.model.noise = row.noise;
    const std::uint64_t steps = row.model == tiny ? 10 : row.model == tlgl ? 30 : 20;
    r.model.steps = steps;
    SweepStudy screen;
    const auto lines = sweep(screen, r);
    EXPECT_EQ(screen.reused() > 0, row.reuses);
    for (std::size_t k = 1; k < screen.rows().size(); ++k) {
      const smc::cli::SweepRow &variant = screen.rows()[k];
      SCOPED_TRACE(variant.value);
      SweepRequest alone =
          request(row.model, row.property, "steps=" + std::to_string(steps), "CS 0.05 0.9");
      alone.model = r.model;
      alone.model.fix.push_back(*variant.over.fix);
      SweepStudy one;
      const auto own = sweep(one, alone);
      ASSERT_EQ(own.size(), 1u);
      EXPECT_EQ(lines[k][0].successes, own[0][0].successes);
      EXPECT_EQ(lines[k][0].samples, own[0][0].samples);
    }
  }
}

} // namespace
