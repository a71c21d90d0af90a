// The simulate study: run i is the run of seed + i (or the replay of sample
// + i), the recorded columns are the nodes asked for, the states follow the
// model's rules, and every refusal is one line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "SimulateStudy.h"

namespace smc::cli {
namespace {

const std::string tiny = std::string(SMC_SOURCE_DIR) + "/examples/tiny.bn";
const std::string cellcycle = std::string(SMC_SOURCE_DIR) + "/examples/cellcycle.bn";

SimulateResult run(SimulateRequest request) {
  SimulateResult result;
  std::string error;
  EXPECT_TRUE(simulateModel(request, result, error)) << error;
  return result;
}

SimulateRequest request(const std::string &path, const std::string &seed, std::uint64_t runs) {
  SimulateRequest r;
  r.model.path = path;
  r.seed = seed;
  r.runs = runs;
  return r;
}

// Run i of seed S holds the states of the one run of seed S + i, with the
// sum carried through every digit and 32-bit word of CPython's key.
TEST(SimulateStudy, RunIIsTheRunOfSeedPlusI) {
  struct Row {
    const char *seed;
    std::uint64_t runs;
    const char *lastSeed; // the seed of run runs - 1
  };
  const Row rows[] = {
      {"0", 3, "2"},
      {"8", 4, "11"},
      {"999", 2, "1000"},
      {"007", 2, "8"},
      {"4294967295", 2, "4294967296"},
      {"18446744073709551615", 2, "18446744073709551616"},
      {"340282366920938463463374607431768211455", 2, "340282366920938463463374607431768211456"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.seed);
    const SimulateResult many = run(request(cellcycle, row.seed, row.runs));
    ASSERT_EQ(many.runs.size(), row.runs);
    EXPECT_EQ(many.runs.back().seed, row.lastSeed);
    const SimulateResult one = run(request(cellcycle, row.lastSeed, 1));
    EXPECT_EQ(many.runs.back().states, one.runs[0].states);
    EXPECT_EQ(many.runs.back().states.size(), (many.steps + 1) * many.nodes.size());
  }
  // Different seeds give different runs of this model (its CycD starts at
  // random and its async order is drawn).
  const SimulateResult two = run(request(cellcycle, "5", 2));
  EXPECT_NE(two.runs[0].states, two.runs[1].states);
}

// With sample, run i replays sample + i of the checking run.
TEST(SimulateStudy, SampleRunsReplayConsecutiveSamples) {
  SimulateRequest r = request(cellcycle, "42", 3);
  r.sample = 17;
  const SimulateResult many = run(r);
  for (std::uint64_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(many.runs[i].sample, 17 + i);
    SimulateRequest single = request(cellcycle, "42", 1);
    single.sample = 17 + i;
    EXPECT_EQ(many.runs[i].states, run(single).runs[0].states);
  }
  EXPECT_NE(many.runs[0].states, many.runs[1].states);
}

// The recorded columns are the nodes asked for, in their order, taken
// from the same runs.
TEST(SimulateStudy, RecordPicksColumns) {
  const SimulateResult all = run(request(cellcycle, "3", 2));
  SimulateRequest r = request(cellcycle, "3", 2);
  r.record = {"CycB", "CycD"};
  const SimulateResult some = run(r);
  ASSERT_EQ(some.nodes, r.record);
  const std::size_t cycB = 9, cycD = 0;
  ASSERT_EQ(all.nodes[cycB], "CycB");
  ASSERT_EQ(all.nodes[cycD], "CycD");
  for (std::size_t k = 0; k < 2; ++k)
    for (std::uint64_t t = 0; t <= all.steps; ++t) {
      EXPECT_EQ(some.runs[k].at(t, 0, 2), all.runs[k].at(t, cycB, all.nodes.size()));
      EXPECT_EQ(some.runs[k].at(t, 1, 2), all.runs[k].at(t, cycD, all.nodes.size()));
    }
}

// tiny.bn under sync: A keeps its random start, B follows A, C follows
// B and A one step later; a fix holds its node and the others follow it.
TEST(SimulateStudy, StatesFollowTheRules) {
  struct Row {
    std::vector<Condition> fix;
  };
  const Row rows[] = {{{}}, {{{"A", engine::Init::True}}}, {{{"B", engine::Init::False}}}};
  for (const Row &row : rows) {
    SimulateRequest r = request(tiny, "11", 8);
    r.model.fix = row.fix;
    const SimulateResult res = run(r);
    ASSERT_EQ(res.nodes, (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_EQ(res.steps, 10u);
    int aOn = 0;
    for (const SimulatedRun &one : res.runs) {
      auto v = [&](std::uint64_t t, std::size_t c) { return one.at(t, c, 3); };
      aOn += v(0, 0);
      EXPECT_EQ(v(0, 1), 0); // B = False, and a fix of B holds it at 0
      for (std::uint64_t t = 1; t <= res.steps; ++t) {
        EXPECT_EQ(v(t, 0), v(0, 0));
        const bool bFixed = !row.fix.empty() && row.fix[0].node == "B";
        EXPECT_EQ(v(t, 1), bFixed ? 0 : v(t - 1, 0));
        EXPECT_EQ(v(t, 2), v(t - 1, 1) & v(t - 1, 0));
      }
    }
    if (!row.fix.empty() && row.fix[0].node == "A")
      EXPECT_EQ(aOn, 8);
    else
      EXPECT_TRUE(aOn > 0 && aOn < 8) << aOn; // 8 fair coins, seed 11
  }
}

TEST(SimulateStudy, NoSeedDrawsOneAndReportsIt) {
  SimulateRequest r;
  r.model.path = tiny;
  const SimulateResult res = run(r);
  ASSERT_FALSE(res.seed.empty());
  EXPECT_EQ(res.runs[0].states, run(request(tiny, res.seed, 1)).runs[0].states);
}

TEST(SimulateStudy, Refusals) {
  struct Row {
    std::optional<std::string> seed;
    std::optional<std::uint64_t> sample;
    std::uint64_t runs;
    std::vector<std::string> record;
    std::optional<std::uint64_t> steps;
    std::string error;
  };
  const Row rows[] = {
      {std::nullopt, 0, 1, {}, {}, "--sample needs --seed, the seed of the checking run"},
      {"18446744073709551616",
       0,
       1,
       {},
       {},
       "bad seed '18446744073709551616': expected a decimal integer from 0 to "
       "18446744073709551615"},
      {"1x", std::nullopt, 1, {}, {}, "bad seed '1x': expected decimal digits"},
      {"1",
       18446744073709551614u,
       3,
       {},
       {},
       "the samples from 18446744073709551614 on of 3 runs pass 18446744073709551615"},
      {"1", std::nullopt, 0, {}, {}, "the count of runs is 0: expected at least 1"},
      {"1",
       std::nullopt,
       1,
       {"B", "Q"},
       {},
       "the nodes to record name 'Q', which is not a node of " + tiny},
      {"1", std::nullopt, 1, {"B", "A", "B"}, {}, "the nodes to record name 'B' twice"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.error);
    SimulateRequest r;
    r.model.path = tiny;
    r.seed = row.seed;
    r.sample = row.sample;
    r.runs = row.runs;
    r.record = row.record;
    r.model.steps = row.steps;
    SimulateResult result;
    std::string error;
    EXPECT_FALSE(simulateModel(r, result, error));
    EXPECT_EQ(error, row.error);
  }
  // The samples up to 2^64 - 1 itself are fine.
  SimulateRequest last = request(tiny, "1", 2);
  last.sample = 18446744073709551614u;
  EXPECT_EQ(run(last).runs[1].sample, 18446744073709551615u);
}

// States that cannot fit are refused before anything is allocated.
TEST(SimulateStudy, RefusesStatesBeyondMemory) {
  SimulateRequest r = request(tiny, "1", 1000000);
  r.model.steps = std::uint64_t{1} << 40;
  SimulateResult result;
  std::string error;
  EXPECT_FALSE(simulateModel(r, result, error));
  EXPECT_EQ(error.rfind("1000000 runs of 1099511627776 steps over 3 nodes do not fit", 0), 0u)
      << error;
}

// The model is read once: a model from a pipe runs.
TEST(SimulateStudy, ReadsTheModelOnce) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::ifstream in(tiny);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fds[1]);
  SimulateRequest r = request("/dev/fd/" + std::to_string(fds[0]), "4", 1);
  SimulateResult result;
  std::string error;
  EXPECT_TRUE(simulateModel(r, result, error)) << error;
  close(fds[0]);
  EXPECT_EQ(result.runs.size(), 1u);
  EXPECT_EQ(result.model.inputs, std::vector<std::string>{r.model.path});
}

} // namespace
} // namespace smc::cli
