// Importance splitting in the engine: a run continued from a saved state
// and step (the clones) against the run itself, for each scheme; the level
// schedule with ties; the mean of the splitting estimates against exact
// probabilities computed by dynamic programming over the chain (F<=b,
// F[a,b] and U<=b, integer scores with many ties, k = 1 and k = 10); the
// estimate 0 when every particle is at the level; states before an F[a,b]
// window ranked but never at the target; and repetitions that are
// the same on any number of threads and in any batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "BnReader.h"
#include "FastRandom.h"
#include "Program.h"
#include "Simulator.h"
#include "Splitting.h"

namespace {

using namespace smc::engine;

Program compile(const std::string &text) {
  ReadResult r = readBn(text);
  EXPECT_FALSE(r.error) << (r.error ? r.error->message : "");
  RunSettings run;
  std::string error;
  EXPECT_TRUE(resolveSettings(r.network, {}, run, error)) << error;
  return Program(r.network, run);
}

using States = std::vector<std::vector<std::uint8_t>>;

// The states of steps from + 1 .. of a run (or of its continuation).
template <class Run> States collect(std::size_t n, std::uint64_t from, Run &&run) {
  States out;
  run([&](std::uint64_t t, const std::uint8_t *s) {
    if (t > from)
      out.emplace_back(s, s + n);
    return true;
  });
  return out;
}

// sync and single draw nothing that depends on the past beyond the state,
// so a run stopped at step t and continued by runFrom on the generator it
// handed back is the run itself, step for step.
TEST(SplittingClone, ContinuedRunIsTheRunItselfForSyncAndSingle) {
  const char *model = "A = Random\nB = False\nC = True\nD = Random\n"
                      "A* = not C\nB* = A and not D\nC* = B or A\nD* = C and not B\n"
                      "@steps 40\n@noise 0.2\n@scheme ";
  for (const char *scheme : {"sync", "single"}) {
    SCOPED_TRACE(scheme);
    Program p = compile(std::string(model) + scheme + "\n");
    Simulator sim(p);
    for (std::uint64_t seed = 0; seed < 20; ++seed)
      for (std::uint64_t t : {0u, 1u, 17u, 39u}) {
        FastRandom whole = FastRandom::forSample(seed, 3);
        const States expected = collect(p.size(), t, [&](auto &&v) { sim.run(whole, v); });
        FastRandom part = FastRandom::forSample(seed, 3);
        std::vector<std::uint8_t> at;
        sim.run(part, [&](std::uint64_t u, const std::uint8_t *s) {
          if (u < t)
            return true;
          at.assign(s, s + p.size());
          return false;
        });
        const States continued = collect(p.size(), t, [&](auto &&v) {
          Simulator other(p);
          EXPECT_EQ(other.runFrom(part, at.data(), t, v), 40u);
        });
        ASSERT_EQ(continued, expected) << "seed " << seed << ", from step " << t;
      }
  }
}

// async: the clone starts a fresh order list, which the full reshuffle of
// every step makes irrelevant: the next state from a given state has the
// distribution of the n! orders of update (counted exactly here).
TEST(SplittingClone, AsyncContinuationHasTheDistributionOfEveryOrder) {
  Program p = compile("A = True\nB = False\nC = False\n"
                      "A* = B or not C\nB* = A and not C\nC* = A and B\n@steps 5\n@scheme async\n");
  auto rule = [](int i, const std::uint8_t *s) -> std::uint8_t {
    return i == 0 ? (s[1] || !s[2]) : i == 1 ? (s[0] && !s[2]) : (s[0] && s[1]);
  };
  for (std::vector<std::uint8_t> start :
       {std::vector<std::uint8_t>{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}}) {
    std::map<std::vector<std::uint8_t>, double> exact;
    std::vector<int> order{0, 1, 2};
    do {
      std::vector<std::uint8_t> s = start;
      for (int i : order)
        s[static_cast<std::size_t>(i)] = rule(i, s.data());
      exact[s] += 1.0 / 6;
    } while (std::next_permutation(order.begin(), order.end()));
    std::map<std::vector<std::uint8_t>, double> seen;
    Simulator sim(p);
    const int runs = 60000;
    for (int k = 0; k < runs; ++k) {
      FastRandom rng = FastRandom::forSample(11, static_cast<std::uint64_t>(k));
      sim.runFrom(rng, start.data(), 2, [&](std::uint64_t, const std::uint8_t *s) {
        seen[std::vector<std::uint8_t>(s, s + 3)] += 1.0 / runs;
        return false;
      });
    }
    for (const auto &[state, q] : seen)
      EXPECT_TRUE(exact.count(state)) << "a state no order reaches";
    for (const auto &[state, q] : exact)
      EXPECT_NEAR(seen[state], q, 5 * std::sqrt(q * (1 - q) / runs));
  }
}

TEST(SplittingLevels, KthLowestScoreWithTies) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> scores;
    std::uint32_t k;
    double level;
  } cases[] = {
      {{3, 1, 2, 2, 2}, 1, 1},    // the lowest alone
      {{3, 1, 2, 2, 2}, 2, 2},    // the 2nd lowest is tied with two more: all go
      {{3, 1, 2, 2, 2}, 5, 3},    // k = N: the highest
      {{-inf, -inf, 5}, 1, -inf}, // particles that never scored
      {{inf, inf, 1}, 2, inf},    // enough reached the target: the end
      {{4, 4, 4, 4}, 1, 4},       // all tied: all at the level
  };
  for (const Case &c : cases)
    EXPECT_EQ(splitLevel(c.scores, c.k), c.level);
}

// Four nodes without rules, each flipped with probability q at every step,
// from all off: the target is A & B & C, its score the number of them on,
// the guard (U only) !D.
class FlipJudge : public StateJudge {
public:
  explicit FlipJudge(bool guarded) : guarded_(guarded) {}
  Look look(std::uint64_t, const std::uint8_t *s) override {
    Look l;
    l.target = s[0] && s[1] && s[2];
    l.guard = !guarded_ || !s[3];
    l.score = s[0] + s[1] + s[2];
    return l;
  }

private:
  bool guarded_;
};

// The exact probability by dynamic programming over the 16 states.
double exactFlips(double q, std::uint64_t from, std::uint64_t until, bool guarded) {
  std::vector<double> mass(16, 0), next(16);
  mass[0] = 1;
  double p = 0;
  for (std::uint64_t t = 0;; ++t) {
    for (unsigned s = 0; s < 16; ++s) {
      if (t >= from && (s & 7u) == 7u) {
        p += mass[s];
        mass[s] = 0;
      } else if (guarded && (s & 8u)) {
        mass[s] = 0;
      }
    }
    if (t == until)
      return p;
    std::fill(next.begin(), next.end(), 0);
    for (unsigned s = 0; s < 16; ++s)
      for (unsigned f = 0; f < 16; ++f) {
        double w = mass[s];
        for (unsigned b = 0; b < 4; ++b)
          w *= (f >> b & 1u) ? q : 1 - q;
        next[s ^ f] += w;
      }
    mass.swap(next);
  }
}

TEST(SplittingEstimate, MeanOfRepetitionsMatchesTheExactProbability) {
  Program p = compile("A = False\nB = False\nC = False\nD = False\n@steps 30\n@noise 0.08\n");
  struct Case {
    const char *what;
    std::uint64_t from, until;
    bool guarded;
    std::uint32_t k;
  } cases[] = {
      {"F<=12, k = 10", 0, 12, false, 10},
      {"F<=12, k = 1", 0, 12, false, 1},
      {"F[6,12]: earlier steps never count", 6, 12, false, 10},
      {"!D U<=12: frozen where the guard fails", 0, 12, true, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const double exact = exactFlips(0.08, c.from, c.until, c.guarded);
    FlipJudge judge(c.guarded);
    SplitSettings settings;
    settings.particles = 50;
    settings.killed = c.k;
    settings.from = c.from;
    settings.until = c.until;
    Splitter splitter(p, judge, settings, splitKey(5, 0));
    const int reps = 1500;
    double sum = 0, sum2 = 0;
    std::uint64_t levels = 0;
    for (int r = 0; r < reps; ++r) {
      const Repetition rep = splitter.run(static_cast<std::uint64_t>(r));
      sum += rep.estimate;
      sum2 += rep.estimate * rep.estimate;
      levels += rep.levels;
    }
    const double mean = sum / reps, sd = std::sqrt((sum2 / reps - mean * mean) * reps / (reps - 1));
    EXPECT_NEAR(mean, exact, 4 * sd / std::sqrt(reps)) << "exact " << exact;
    EXPECT_GT(levels, static_cast<std::uint64_t>(reps)) << "the scores must give levels";
  }
}

// Before an F[a,b] window the importance ranks the states, and a state at
// the target there scores its finite closeness and goes on: +∞ only from
// step a on. With noise 0.5 the target holds before step 6 on many paths.
TEST(SplittingEstimate, StatesBeforeTheWindowAreRankedNeverReached) {
  Program p = compile("A = False\nB = False\nC = False\nD = False\n@steps 30\n@noise 0.5\n");
  FlipJudge judge(false);
  SplitSettings settings;
  settings.particles = 50;
  settings.killed = 5;
  settings.from = 6;
  settings.until = 12;
  Splitter splitter(p, judge, settings, splitKey(3, 0));
  std::size_t earlyTargets = 0, early = 0;
  for (std::uint64_t r = 0; r < 20; ++r) {
    splitter.run(r);
    for (const Splitter::Particle &q : splitter.particles())
      for (const Splitter::Record &rec : q.records) {
        if (rec.step < settings.from) {
          ++early;
          ASSERT_TRUE(std::isfinite(rec.score)) << "step " << rec.step;
          if (rec.score == 3) {
            ++earlyTargets;
            EXPECT_TRUE(rec.alive) << "the target before the window does not end the path";
          }
        } else if (rec.score == std::numeric_limits<double>::infinity()) {
          EXPECT_FALSE(rec.alive);
        }
      }
  }
  EXPECT_GT(early, 0u) << "states before the window must be scored";
  EXPECT_GT(earlyTargets, 0u) << "the fixture must reach the target before the window";
}

class NeverJudge : public StateJudge {
public:
  Look look(std::uint64_t, const std::uint8_t *) override { return Look{false, true, 1}; }
};

TEST(SplittingEstimate, EveryParticleAtTheLevelGivesZero) {
  Program p = compile("A = False\n@steps 10\n@noise 0.5\n");
  NeverJudge judge;
  SplitSettings settings;
  settings.until = 10;
  Splitter splitter(p, judge, settings, splitKey(1, 0));
  const Repetition r = splitter.run(0);
  EXPECT_EQ(r.estimate, 0);
  EXPECT_EQ(r.levels, 1u);
  EXPECT_EQ(r.steps, 100u * 10u);
}

TEST(SplittingRepetitions, SameOnAnyThreadCountAndInAnyBatch) {
  Program p = compile("A = False\nB = False\nC = False\nD = False\n@steps 30\n@noise 0.08\n"
                      "@scheme async\nA* = B or C\n");
  SplitSettings settings;
  settings.until = 20;
  const std::uint64_t key = splitKey(42, 1);
  const RepetitionFactory factory = [&]() -> RepetitionFunction {
    auto judge = std::make_shared<FlipJudge>(false);
    auto splitter = std::make_shared<Splitter>(p, *judge, settings, key);
    return [judge, splitter](std::uint64_t r) { return splitter->run(r); };
  };
  std::vector<Repetition> one, many, part;
  ASSERT_TRUE(threadRepetitions(1, nullptr)(0, 40, factory, one));
  ASSERT_TRUE(threadRepetitions(7, nullptr)(0, 40, factory, many));
  ASSERT_TRUE(threadRepetitions(3, nullptr)(25, 10, factory, part));
  ASSERT_EQ(one.size(), 40u);
  bool varied = false;
  for (std::size_t i = 0; i < 40; ++i) {
    EXPECT_EQ(one[i].estimate, many[i].estimate) << i;
    EXPECT_EQ(one[i].steps, many[i].steps) << i;
    EXPECT_EQ(one[i].levels, many[i].levels) << i;
    varied = varied || one[i].estimate != one[0].estimate;
  }
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_EQ(part[i].estimate, one[25 + i].estimate) << i;
  EXPECT_TRUE(varied) << "repetitions must differ from one another";
  // Another key (another SPLIT test of the run) gives other repetitions.
  Program &q = p;
  FlipJudge judge(false);
  Splitter other(q, judge, settings, splitKey(42, 2));
  bool differs = false;
  for (std::size_t i = 0; i < 40; ++i)
    differs = differs || other.run(i).estimate != one[i].estimate;
  EXPECT_TRUE(differs);
}

} // namespace
