// The exact reachability calculator of the test support (ExactReach.h),
// which the rare-event estimator is validated against: cases computed by
// hand where the three schemes differ, and agreement with plain sampling by
// the simulator itself on every scheme and property form, where the
// probability is large enough for sampling to see it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BnReader.h"
#include "ExactReach.h"
#include "FastRandom.h"
#include "Program.h"
#include "Simulator.h"

namespace {

using namespace smc::engine;

Program compile(const std::string &text, Scheme scheme, std::uint64_t steps) {
  ReadResult read = readBn(text);
  EXPECT_FALSE(read.error) << text;
  RunSettings run;
  std::string error;
  Overrides over;
  over.scheme = scheme;
  over.steps = steps;
  EXPECT_TRUE(resolveSettings(read.network, over, run, error)) << error;
  return Program(read.network, run);
}

StatePredicate node(std::size_t i, bool value = true) {
  return [i, value](std::uint64_t, const std::uint8_t *s) { return (s[i] != 0) == value; };
}

// A = True switches on at the first update; B copies A. So whether B is on
// after one or two steps depends on the order of the updates alone.
const char *const relay = "A = False\nB = False\nA* = True\nB* = A\n";

TEST(ExactReach, HandComputedCases) {
  const long double q = 0.01L;
  // No rule changes anything: X and Y flip with q each per step. !Y U<=b X
  // holds when X flips at step j, Y has not flipped before j:
  // sum_{j=1..b} ((1-q)^2)^(j-1) q.
  const std::string idle = "X = False\nY = False\n@noise 0.01\n";
  auto untilIdle = [&](std::uint64_t b) {
    long double sum = 0;
    for (std::uint64_t j = 1; j <= b; ++j)
      sum += std::pow((1 - q) * (1 - q), static_cast<long double>(j - 1)) * q;
    return sum;
  };
  struct Case {
    const char *why;
    std::string model;
    Scheme scheme;
    std::uint64_t steps;
    ReachQuery query;
    long double expected;
  };
  const std::vector<Case> cases = {
      {"sync: B reads the old A", relay, Scheme::Sync, 5, {{}, node(1), 0, 1}, 0},
      {"sync: B on at step 2", relay, Scheme::Sync, 5, {{}, node(1), 0, 2}, 1},
      {"async: A before B in half the orders", relay, Scheme::Async, 5, {{}, node(1), 0, 1}, 0.5L},
      {"async: on by step 2 in every order", relay, Scheme::Async, 5, {{}, node(1), 0, 2}, 1},
      {"single: B chosen first reads A = 0", relay, Scheme::Single, 5, {{}, node(1), 0, 1}, 0},
      {"single: A then B", relay, Scheme::Single, 5, {{}, node(1), 0, 2}, 0.25L},
      {"single: an A before a B in 4 of the 8 choices",
       relay,
       Scheme::Single,
       5,
       {{}, node(1), 0, 3},
       0.5L},
      {"window: B off before step 2, on from it",
       relay,
       Scheme::Sync,
       5,
       {{}, node(1, false), 2, 4},
       0},
      {"window opens at the horizon", relay, Scheme::Sync, 2, {{}, node(1), 2, 2}, 1},
      {"the trace ends at the horizon", relay, Scheme::Sync, 1, {{}, node(1), 0, 9}, 0},
      {"until, noise only",
       idle,
       Scheme::Sync,
       50,
       {node(1, false), node(0), 0, 30},
       untilIdle(30)},
      {"until, noise only, async",
       idle,
       Scheme::Async,
       50,
       {node(1, false), node(0), 0, 30},
       untilIdle(30)},
      {"F<=b: 1 - (1-q)^b",
       idle,
       Scheme::Single,
       50,
       {{}, node(0), 0, 40},
       1 - std::pow(1 - q, 40.0L)},
      {"Random start: half start on", "X = Random\n", Scheme::Sync, 3, {{}, node(0), 0, 3}, 0.5L},
      {"a constant rule resets X, the noise sets it: 1 - (1-q)^9",
       "X = False\nX* = False\n@noise 0.01\n",
       Scheme::Sync,
       9,
       {{}, node(0), 0, 9},
       1 - std::pow(1 - q, 9.0L)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ExactResult r = exactReach(compile(c.model, c.scheme, c.steps), c.query);
    ASSERT_FALSE(r.error);
    EXPECT_NEAR(static_cast<double>(r.probability), static_cast<double>(c.expected), 1e-15);
  }
}

// Rare values keep their relative digits: three nodes that must all flip in
// one step (each reset by the AND of all three otherwise), so at each step
// the chance is q^3 from the all-off state. P = 1 - (1 - q^3)^b.
TEST(ExactReach, RareValuesKeepTheirDigits) {
  const std::string lock = "A = False\nB = False\nC = False\nA* = A and B and C\n"
                           "B* = A and B and C\nC* = A and B and C\n@noise 0.0001\n";
  const long double q3 = 1e-12L;
  const long double expected = -std::expm1(20.0L * std::log1p(-q3));
  ExactResult r = exactReach(
      compile(lock, Scheme::Sync, 20),
      {{}, [](std::uint64_t, const std::uint8_t *s) { return s[0] && s[1] && s[2]; }, 0, 20});
  ASSERT_FALSE(r.error);
  EXPECT_NEAR(static_cast<double>(r.probability / expected), 1.0, 1e-9);
}

// A held node (a fixed one, or a species declared constant) makes its noise
// draw and ignores it.
TEST(ExactReach, HeldNodesNeverFlip) {
  ReadResult read = readBn("X = False\nY = False\n@noise 0.01\n");
  ASSERT_FALSE(read.error);
  read.network.nodes[0].held = true;
  read.network.nodes[0].fixed = false;
  read.network.nodes[0].rule = Expr::constant(false);
  RunSettings run;
  std::string error;
  Overrides over;
  over.steps = 9;
  ASSERT_TRUE(resolveSettings(read.network, over, run, error)) << error;
  Program program(read.network, run);
  EXPECT_EQ(exactReach(program, {{}, node(0), 0, 9}).probability, 0.0L);
  EXPECT_NEAR(static_cast<double>(exactReach(program, {{}, node(1), 0, 9}).probability),
              static_cast<double>(1 - std::pow(0.99L, 9.0L)), 1e-15);
}

TEST(ExactReach, RefusesTooLargeNetworks) {
  std::string text;
  for (int i = 0; i < 5; ++i)
    text += "N" + std::to_string(i) + " = False\n";
  ExactResult r = exactReach(compile(text, Scheme::Sync, 3), {{}, node(0), 0, 3}, 4);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(*r.error, "the network has 5 nodes, above the limit of 4");
}

// A five-node network with feedback, a Random node and a held node; the
// simulator's own runs (FastRandom, as smc check draws them) estimate the
// probability and the mean steps of a run stopped at its verdict.
TEST(ExactReach, AgreesWithSamplingOnEveryScheme) {
  const std::string net = "A = Random\nB = False\nC = False\nD = True\nE = False\n"
                          "A* = A or (B and C)\nB* = not D or (A and C)\nC* = B or E\n"
                          "D* = not (B and C)\nE* = False\n@noise 0.004\n@noise A 0.001\n";
  struct Form {
    const char *why;
    ReachQuery query;
  };
  auto all3 = [](std::uint64_t, const std::uint8_t *s) { return s[1] && s[2] && !s[3]; };
  auto notE = [](std::uint64_t, const std::uint8_t *s) { return !s[4]; };
  const std::vector<Form> forms = {
      {"F<=b", {{}, all3, 0, 25}},
      {"F[a,b]", {{}, all3, 10, 25}},
      {"U<=b", {notE, all3, 0, 25}},
  };
  const std::uint64_t samples = 40000;
  for (Scheme scheme : {Scheme::Sync, Scheme::Async, Scheme::Single}) {
    Program program = compile(net, scheme, 30);
    for (const Form &f : forms) {
      SCOPED_TRACE(std::string(f.why) + " scheme " + std::to_string(static_cast<int>(scheme)));
      ExactResult r = exactReach(program, f.query);
      ASSERT_FALSE(r.error);
      const double p = static_cast<double>(r.probability);
      ASSERT_GT(p, 0.005);
      ASSERT_LT(p, 0.2);
      Simulator sim(program);
      std::uint64_t hits = 0;
      double stepSum = 0, stepSq = 0;
      for (std::uint64_t i = 0; i < samples; ++i) {
        FastRandom rng = FastRandom::forSample(7, i);
        bool hit = false;
        std::uint64_t last = sim.run(rng, [&](std::uint64_t t, const std::uint8_t *s) {
          if (t >= f.query.from && f.query.psi(t, s)) {
            hit = true;
            return false;
          }
          if (f.query.phi && !f.query.phi(t, s))
            return false;
          return t < f.query.to;
        });
        hits += hit;
        stepSum += static_cast<double>(last);
        stepSq += static_cast<double>(last) * static_cast<double>(last);
      }
      const double n = static_cast<double>(samples);
      EXPECT_NEAR(static_cast<double>(hits) / n, p, 4.5 * std::sqrt(p * (1 - p) / n));
      const double mean = stepSum / n, sd = std::sqrt(stepSq / n - mean * mean);
      EXPECT_NEAR(mean, static_cast<double>(r.meanSteps), 4.5 * sd / std::sqrt(n) + 1e-9);
    }
  }
}

} // namespace
