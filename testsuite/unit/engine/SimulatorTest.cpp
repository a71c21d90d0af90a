// The compiled rules and the simulator: compiled truth tables and postfix
// programs against the reference evaluator, the synchronous scheme against
// the reference successor, and the exact order of every draw of each
// scheme (a scripted generator records the calls and answers them).
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "BnReader.h"
#include "FastRandom.h"
#include "Program.h"
#include "RandomNetwork.h"
#include "Simulator.h"

namespace {

using namespace smc::engine;

// Rules over 1 to 24 distinct inputs: inline tables (<= 6), tables in
// memory (7 to 16) and postfix programs (above), on random states.
TEST(Program, CompiledRulesAgreeWithTheReference) {
  const int n = 30;
  FastRandom rng(2024);
  std::mt19937 gen(2024);
  for (int width : {1, 2, 5, 6, 7, 11, 16, 17, 24}) {
    for (int trial = 0; trial < 20; ++trial) {
      SCOPED_TRACE("inputs " + std::to_string(width));
      Network net;
      for (int i = 0; i < n; ++i)
        net.nodes.push_back({"N" + std::to_string(i), Init::False, std::nullopt, 0, 0});
      Expr e = randomRule(gen, distinctInputs(gen, n, width), RuleShape::Tree);
      net.nodes[3].rule = e;
      RunSettings run;
      run.noise.assign(n, 0.0);
      Program p(net, run);
      std::vector<std::uint8_t> stack(p.stackDepth()), state(n);
      for (int k = 0; k < 300; ++k) {
        for (auto &v : state)
          v = static_cast<std::uint8_t>(rng.getrandbits(1));
        ASSERT_EQ(p.eval(3, state.data(), stack.data()), evaluate(e, state));
      }
    }
  }
}

Network readOrDie(const std::string &text) {
  ReadResult r = readBn(text);
  EXPECT_FALSE(r.error) << (r.error ? r.error->message : "");
  return r.network;
}

TEST(Simulator, SyncFollowsTheReferenceSuccessor) {
  Network net = readOrDie("A = True\nB = False\nC = Random\nD = False\n"
                          "A* = not C\nB* = A and not D\nC* = B or A\n@steps 30\n");
  RunSettings run;
  std::string error;
  ASSERT_TRUE(resolveSettings(net, {}, run, error));
  Program p(net, run);
  Simulator sim(p);
  for (std::uint64_t seed = 0; seed < 50; ++seed) {
    FastRandom rng = FastRandom::forSample(9, seed);
    std::vector<std::uint8_t> expected;
    std::uint64_t visited = 0;
    sim.run(rng, [&](std::uint64_t t, const std::uint8_t *s) {
      std::vector<std::uint8_t> state(s, s + p.size());
      if (t == 0)
        expected = state;
      else
        expected = syncSuccessor(net, expected);
      EXPECT_EQ(state, expected) << "step " << t;
      EXPECT_EQ(t, visited++);
      return true;
    });
    EXPECT_EQ(visited, 31u);
  }
}

// The grouped synchronous step on random networks whose rules have every
// width (constants, one to six inputs in the groups, wider tables and
// postfix programs) and nodes without a rule, against the reference
// successor.
TEST(Program, GroupedSyncStepFollowsTheReferenceSuccessor) {
  const int n = 40;
  FastRandom rng(77);
  std::mt19937 gen(77);
  for (int trial = 0; trial < 30; ++trial) {
    Network net;
    for (int i = 0; i < n; ++i)
      net.nodes.push_back({"N" + std::to_string(i), Init::False, std::nullopt, 0, 0});
    for (int i = 0; i < n; ++i) {
      static const int widths[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 12, 20};
      const int width = widths[smc::engine::randbelow(rng, 11)];
      if (width < 0)
        continue;  // no rule: the node keeps its value
      if (width == 0) {
        net.nodes[i].rule = Expr::constant(rng.getrandbits(1));
        continue;
      }
      net.nodes[i].rule = randomRule(gen, distinctInputs(gen, n, width), RuleShape::Tree);
    }
    RunSettings run;
    run.noise.assign(n, 0.0);
    Program p(net, run);
    std::vector<std::uint8_t> stack(p.stackDepth()), state(n), next(n);
    for (int k = 0; k < 50; ++k) {
      for (auto &v : state)
        v = static_cast<std::uint8_t>(rng.getrandbits(1));
      p.syncStep(state.data(), next.data(), stack.data());
      ASSERT_EQ(next, syncSuccessor(net, state)) << "trial " << trial;
    }
  }
}

// A generator that logs every call and answers from a script.
struct Scripted {
  std::vector<std::string> calls;
  std::deque<std::uint32_t> bits;
  std::deque<double> reals;
  std::uint32_t getrandbits(int k) {
    calls.push_back("bits" + std::to_string(k));
    std::uint32_t v = bits.empty() ? 0 : bits.front();
    if (!bits.empty())
      bits.pop_front();
    return v;
  }
  double random() {
    calls.push_back("random");
    double v = reals.empty() ? 0.5 : reals.front();
    if (!reals.empty())
      reals.pop_front();
    return v;
  }
};

struct DrawCase {
  const char *why;
  const char *model;
  std::vector<std::uint32_t> bits;
  std::vector<double> reals;
  std::vector<std::string> calls;
  std::vector<std::string> states;  // every step's state as 0/1 text
};

TEST(Simulator, DrawOrderOfEveryScheme) {
  const DrawCase cases[] = {
      {"Random initial values in node order, then nothing for sync without noise",
       "A = Random\nB = True\nC = Random\nB* = A\n@steps 1\n",
       {1, 0},
       {},
       {"bits1", "bits1"},
       {"110", "110"}},
      {"sync: noise draws in node order for the noisy nodes only; p = 1 still draws",
       "A = False\nB = False\nC = False\nA* = not A\n@steps 2\n@noise B 0.5\n@noise C 1\n",
       {},
       {0.7, 0.2, 0.4, 0.99},
       {"random", "random", "random", "random"},
       {"000", "101", "010"}},
      {"async: Fisher-Yates from the last position, randbelow by rejection, "
       "each update sees the earlier ones",
       // order starts [A, B, C]; i = 2: bits2 -> 3 (rejected), 0 -> swap
       // order[2], order[0]: [C, B, A]; i = 1: bits2 -> 1 -> keep: [C, B, A].
       // C = A (0) -> 0; B = not C -> 1; A = B -> 1.
       "A = False\nB = False\nC = True\nA* = B\nB* = not C\nC* = A\n@steps 1\n@scheme async\n",
       {3, 0, 1},
       {},
       {"bits2", "bits2", "bits2"},
       {"001", "110"}},
      {"async: the order persists from step to step",
       // step 1: [A, B] -> i = 1: randbelow(2) draws 2 bits -> 1 -> keep;
       // step 2: -> 0 ->
       // swap: [B, A]. A* = not B, B* = A.
       "A = False\nB = False\nA* = not B\nB* = A\n@steps 2\n@scheme async\n",
       {1, 0},
       {},
       {"bits2", "bits2"},
       {"00", "11", "01"}},
      {"async: noise after the updates of the step",
       "A = False\nB = False\nA* = True\n@steps 1\n@scheme async\n@noise A 0.5\n",
       {1},
       {0.1},
       {"bits2", "random"},
       {"00", "00"}},
      {"single: one randbelow(n) per step, by rejection; a node without a rule "
       "keeps its value",
       "A = False\nB = False\nC = False\nA* = True\nC* = True\n@steps 3\n@scheme single\n",
       {3, 2, 1, 0},
       {},
       {"bits2", "bits2", "bits2", "bits2"},
       {"000", "001", "001", "101"}},
      {"single with one node still draws one bit per step",
       "A = False\nA* = not A\n@steps 2\n@scheme single\n",
       {1, 0, 0},
       {},
       {"bits1", "bits1", "bits1"},
       {"0", "1", "0"}},
  };
  for (const DrawCase &c : cases) {
    SCOPED_TRACE(c.why);
    Network net = readOrDie(c.model);
    RunSettings run;
    std::string error;
    ASSERT_TRUE(resolveSettings(net, {}, run, error));
    Program p(net, run);
    Simulator sim(p);
    Scripted rng;
    rng.bits.assign(c.bits.begin(), c.bits.end());
    rng.reals.assign(c.reals.begin(), c.reals.end());
    std::vector<std::string> states;
    sim.run(rng, [&](std::uint64_t, const std::uint8_t *s) {
      std::string text;
      for (std::size_t i = 0; i < p.size(); ++i)
        text += s[i] ? '1' : '0';
      states.push_back(text);
      return true;
    });
    EXPECT_EQ(rng.calls, c.calls);
    EXPECT_EQ(states, c.states);
  }
}

// A held node (a constant species, a node fixed from the command line)
// makes its noise draw every step, in its place, and ignores it: the same
// draws as the unheld run, so every other node's values stay where they
// were.
TEST(Simulator, AHeldNodeDrawsItsNoiseAndIgnoresIt) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "not held");
    Network net = readOrDie("A = True\nB = False\nA* = True\n@steps 2\n@noise 0.5\n");
    net.nodes[0].held = held;
    RunSettings run;
    std::string error;
    ASSERT_TRUE(resolveSettings(net, {}, run, error));
    Program p(net, run);
    Simulator sim(p);
    Scripted rng;
    rng.reals.assign({0.1, 0.1, 0.9, 0.9});
    std::vector<std::string> states;
    sim.run(rng, [&](std::uint64_t, const std::uint8_t *s) {
      states.push_back(std::string(1, s[0] ? '1' : '0') + (s[1] ? '1' : '0'));
      return true;
    });
    EXPECT_EQ(rng.calls, (std::vector<std::string>{"random", "random", "random", "random"}));
    EXPECT_EQ(states, held ? (std::vector<std::string>{"10", "11", "11"})
                           : (std::vector<std::string>{"10", "01", "11"}));
  }
}

TEST(Simulator, AVisitorEndsTheRunEarly) {
  Network net = readOrDie("A = False\nA* = not A\n@steps 100\n");
  RunSettings run;
  std::string error;
  ASSERT_TRUE(resolveSettings(net, {}, run, error));
  Program p(net, run);
  Simulator sim(p);
  FastRandom rng(1);
  std::uint64_t seen = 0;
  EXPECT_EQ(sim.run(rng, [&](std::uint64_t t, const std::uint8_t *) { ++seen; return t < 7; }),
            7u);
  EXPECT_EQ(seen, 8u);
}

// Overrides replace the file's settings; noise replaces every rate.
TEST(Program, SettingsUnderOverrides) {
  Network net = readOrDie("A = True\nB = True\n@steps 5\n@scheme async\n@noise 0.1\n@noise B 0.3\n");
  RunSettings run;
  std::string error;
  ASSERT_TRUE(resolveSettings(net, {}, run, error));
  EXPECT_EQ(run.steps, 5u);
  EXPECT_EQ(run.scheme, Scheme::Async);
  EXPECT_EQ(run.noise, (std::vector<double>{0.1, 0.3}));
  Overrides over;
  over.steps = 9;
  over.scheme = Scheme::Single;
  over.noise = 0.0;
  ASSERT_TRUE(resolveSettings(net, over, run, error));
  EXPECT_EQ(run.steps, 9u);
  EXPECT_EQ(run.scheme, Scheme::Single);
  EXPECT_EQ(run.noise, (std::vector<double>{0.0, 0.0}));
  Program p(net, run);
  EXPECT_TRUE(p.flips().empty());

  Network bare = readOrDie("A = True\n");
  EXPECT_FALSE(resolveSettings(bare, {}, run, error));
  EXPECT_EQ(error, "the model sets no horizon: add '@steps N'");
  ASSERT_TRUE(resolveSettings(bare, over, run, error));
  EXPECT_EQ(run.scheme, Scheme::Single);
}

// Known outputs: SplitMix64 from 0 (Vigna's reference splitmix64.c) and
// xoshiro256** from the state {1, 2, 3, 4} (computed by hand from the
// reference xoshiro256starstar.c: rotl(2 * 5, 7) * 9 = 11520, then
// rotl(0, 7) * 9 = 0).
TEST(FastRandom, KnownOutputs) {
  EXPECT_EQ(mix64(0x9e3779b97f4a7c15ull), 0xe220a8397b1dcdafull);
  FastRandom a = FastRandom::fromState(1, 2, 3, 4);
  EXPECT_EQ(a.next64(), 11520u);
  EXPECT_EQ(a.next64(), 0u);
  // Samples of one seed differ, and so do the same sample of two seeds.
  FastRandom s0 = FastRandom::forSample(5, 0), s1 = FastRandom::forSample(5, 1),
             t0 = FastRandom::forSample(6, 0), again = FastRandom::forSample(5, 0);
  std::uint64_t x = s0.next64();
  EXPECT_NE(x, s1.next64());
  EXPECT_NE(x, t0.next64());
  EXPECT_EQ(x, again.next64());
  for (int i = 0; i < 1000; ++i) {
    double r = s0.random();
    EXPECT_TRUE(r >= 0.0 && r < 1.0);
    EXPECT_LT(s0.getrandbits(3), 8u);
  }
}

} // namespace
