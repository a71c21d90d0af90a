// Splitting: rare-event probabilities of a bounded reachability property by
// generalised adaptive multilevel splitting (GAMS: C.-E. Bréhier, M. Gazeau,
// L. Goudenège, T. Lelièvre, M. Rousset, "Unbiasedness of some generalized
// adaptive multilevel splitting algorithms", Ann. Appl. Probab. 26(6), 2016),
// for the discrete-time Markov chain of a network's runs.
//
// The chain's state is the network state and the step, plus whether the
// guard (the φ of φ U ψ) held at every step before. A path ends at the first
// step where the target holds (its score is then +∞), where the guard fails,
// or at the last step `until`. Steps before `from` (F[a,b]) are scored by
// their importance alone, never +∞ (the target does not count there yet):
// the levels then follow the way towards the target before the window
// opens. A path's score is the highest importance of its states.
//
// One repetition: N particles run from step 0 on their own generators. At
// each iteration the level Z is the k-th lowest score; every particle whose
// score is at or below Z is killed (K ≥ k of them with ties), and each is
// replaced by a copy of a survivor drawn uniformly, branched at the
// survivor's first step whose importance exceeded Z and continued from there
// on a fresh generator. When every particle is at or below Z the estimate is
// 0; the iterations end when Z is +∞ (at least N - k + 1 particles reached
// the target). The estimate is ∏ (1 - K_j / N) times the fraction of the
// final particles that reached the target; it is unbiased for any
// importance function, discrete or not (GAMS, theorem 4.1).
//
// Only the states where a path's running maximum rose are kept (the branch
// point of any level is one of them), so a particle costs a few states, not
// its whole path. Randomness: particle i of the first iteration, the clone
// in slot i of iteration j and the survivor draws of iteration j each have
// their own FastRandom stream, from (stream key, repetition, iteration,
// slot); repetition r's result depends on (key, r) alone.
#ifndef SMC_ENGINE_SPLITTING_H
#define SMC_ENGINE_SPLITTING_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "FastRandom.h"
#include "Program.h"
#include "Simulator.h"

namespace smc::engine {

// What the property says of one state at step t.
struct Look {
  bool target = false; // the target formula holds
  bool guard = true;   // the guard holds (always for F)
  double score = 0;    // the importance: higher is closer to the target
                       // (finite, also where the target holds)
};

// One thread's judge of states (it may own scratch).
class StateJudge {
public:
  virtual ~StateJudge() = default;
  virtual Look look(std::uint64_t t, const std::uint8_t *state) = 0;
};

struct SplitSettings {
  std::uint32_t particles = 100; // N
  std::uint32_t killed = 10;     // k
  std::uint64_t from = 0;        // the first step that counts
  std::uint64_t until = 0;       // the last step that counts
};

// One repetition's outcome.
struct Repetition {
  double estimate = 0;
  std::uint32_t levels = 0; // the iterations (levels) it went through
  std::uint64_t steps = 0;  // the steps it simulated
  bool cancelled = false;   // abandoned: meaningless
};

// The stream of (key, repetition, iteration, slot). Iteration 0 is the
// first particles'; slot N of an iteration is its survivor draws.
FastRandom splitStream(std::uint64_t key, std::uint64_t repetition, std::uint64_t iteration,
                       std::uint64_t slot);

// The stream key of the tagged family `tag` (a SPLIT test's ordinal) under
// a run's seed, kept apart from FastRandom::forSample(seed, i).
std::uint64_t splitKey(std::uint64_t seed, std::uint64_t tag);

// One thread's splitter: its simulator and particles.
class Splitter {
public:
  Splitter(const Program &program, StateJudge &judge, const SplitSettings &settings,
           std::uint64_t key, const std::atomic<bool> *cancel = nullptr);
  Repetition run(std::uint64_t repetition);

  // A state where a path's running maximum rose.
  struct Record {
    std::uint64_t step;
    double score;
    bool alive; // the path goes on after it (the guard held, not the last step)
  };
  struct Particle {
    std::vector<Record> records;
    std::vector<std::uint8_t> states; // one network state per record
    double best() const {
      return records.empty() ? -std::numeric_limits<double>::infinity() : records.back().score;
    }
  };
  // The particles after the last run (for tests).
  const std::vector<Particle> &particles() const { return particles_; }

  // Runs (or continues from its last record) particle p on rng to its end;
  // returns the steps simulated.
  std::uint64_t extend(Particle &p, FastRandom &rng);

private:
  const Program &program_;
  StateJudge &judge_;
  SplitSettings settings_;
  std::uint64_t key_;
  const std::atomic<bool> *cancel_;
  Simulator sim_;
  std::vector<Particle> particles_, next_;
  std::vector<double> scores_;
};

// The level schedule on given scores (for tests and the splitter): the
// k-th lowest score, and which scores are at or below it.
double splitLevel(const std::vector<double> &scores, std::uint32_t k);

// Repetitions first .. first + count - 1 into out (resized to count), each
// from a routine made once per thread by the factory; false when the run
// was cancelled (out then meaningless). A distribution over threads or
// processes supplies its own; the results never depend on it.
using RepetitionFunction = std::function<Repetition(std::uint64_t repetition)>;
using RepetitionFactory = std::function<RepetitionFunction()>;
using RepetitionMap =
    std::function<bool(std::uint64_t first, std::uint64_t count, const RepetitionFactory &factory,
                       std::vector<Repetition> &out)>;

// The map on `threads` threads of this process: each claims the next
// repetition index in turn; cancel, when set, stops them.
RepetitionMap threadRepetitions(unsigned threads, const std::atomic<bool> *cancel);

} // namespace smc::engine

#endif
