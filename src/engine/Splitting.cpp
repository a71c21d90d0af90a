// Generalised adaptive multilevel splitting (see Splitting.h): the particles,
// the level schedule with ties, the clones and the threads' map over
// repetitions.
#include "Splitting.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "PyRandom.h"
#include "Team.h"

namespace smc::engine {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Tags the splitting streams apart from the sampling streams of a seed.
constexpr std::uint64_t splitTag = 0x53504c4954ull << 24;

} // namespace

std::uint64_t splitKey(std::uint64_t seed, std::uint64_t tag) {
  return mix64(mix64(seed ^ splitTag) + tag);
}

FastRandom splitStream(std::uint64_t key, std::uint64_t repetition, std::uint64_t iteration,
                       std::uint64_t slot) {
  return FastRandom(mix64(mix64(mix64(key + repetition) + iteration) + slot));
}

double splitLevel(const std::vector<double> &scores, std::uint32_t k) {
  if (scores.empty())
    return infinity;
  std::vector<double> s(scores);
  const std::size_t at = std::min<std::size_t>(k ? k - 1 : 0, s.size() - 1);
  std::nth_element(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(at), s.end());
  return s[at];
}

Splitter::Splitter(const Program &program, StateJudge &judge, const SplitSettings &settings,
                   std::uint64_t key, const std::atomic<bool> *cancel)
    : program_(program), judge_(judge), settings_(settings), key_(key), cancel_(cancel),
      sim_(program) {
  if (settings_.particles == 0)
    settings_.particles = 1;
  settings_.killed = std::clamp<std::uint32_t>(settings_.killed, 1, settings_.particles);
}

std::uint64_t Splitter::extend(Particle &p, FastRandom &rng) {
  const std::size_t n = program_.size();
  const std::uint64_t from = settings_.from, until = settings_.until;
  auto visit = [&](std::uint64_t t, const std::uint8_t *state) {
    const Look l = judge_.look(t, state);
    // Before the window the target counts for nothing, but the importance
    // still ranks the states, so the levels see the way there.
    const bool reached = l.target && t >= from;
    double score = reached ? infinity : l.score;
    if (std::isnan(score))
      score = -infinity;
    else if (!reached && score == infinity)
      score = std::numeric_limits<double>::max();
    if (score > p.best()) {
      p.records.push_back({t, score, !reached && l.guard && t < until});
      p.states.insert(p.states.end(), state, state + n);
    }
    if (reached)
      return false;
    if (!l.guard || t >= until)
      return false;
    if ((t & 4095u) == 4095u && cancel_ && cancel_->load(std::memory_order_relaxed)) {
      return false;
    }
    return true;
  };
  if (p.records.empty())
    return sim_.run(rng, visit);
  const Record &last = p.records.back();
  if (!last.alive)
    return 0;
  const std::uint64_t start = last.step;
  const std::vector<std::uint8_t> state(p.states.end() - static_cast<std::ptrdiff_t>(n),
                                        p.states.end());
  return sim_.runFrom(rng, state.data(), start, visit) - start;
}

Repetition Splitter::run(std::uint64_t repetition) {
  Repetition r;
  const std::uint32_t N = settings_.particles, k = settings_.killed;
  const std::size_t n = program_.size();
  particles_.resize(N);
  for (std::uint32_t i = 0; i < N; ++i) {
    Particle &p = particles_[i];
    p.records.clear();
    p.states.clear();
    FastRandom rng = splitStream(key_, repetition, 0, i);
    r.steps += extend(p, rng);
  }
  double product = 1;
  std::vector<std::uint32_t> killed, survivors;
  for (std::uint64_t iteration = 1;; ++iteration) {
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
      r.cancelled = true;
      return r;
    }
    scores_.resize(N);
    for (std::uint32_t i = 0; i < N; ++i)
      scores_[i] = particles_[i].best();
    const double level = splitLevel(scores_, k);
    if (level == infinity)
      break;
    killed.clear();
    survivors.clear();
    for (std::uint32_t i = 0; i < N; ++i)
      (scores_[i] <= level ? killed : survivors).push_back(i);
    ++r.levels;
    if (survivors.empty()) {
      r.estimate = 0;
      return r;
    }
    product *= 1.0 - static_cast<double>(killed.size()) / N;
    FastRandom draws = splitStream(key_, repetition, iteration, N);
    for (std::uint32_t i : killed) {
      const std::uint32_t j = randbelow(draws, static_cast<std::uint32_t>(survivors.size()));
      const Particle &s = particles_[survivors[j]];
      Particle &p = particles_[i];
      std::size_t m = 0;
      while (s.records[m].score <= level)
        ++m;
      p.records.assign(s.records.begin(), s.records.begin() + static_cast<std::ptrdiff_t>(m + 1));
      p.states.assign(s.states.begin(),
                      s.states.begin() + static_cast<std::ptrdiff_t>((m + 1) * n));
      FastRandom rng = splitStream(key_, repetition, iteration, i);
      r.steps += extend(p, rng);
    }
  }
  std::uint32_t reached = 0;
  for (const Particle &p : particles_)
    reached += p.best() == infinity;
  r.estimate = product * reached / N;
  if (cancel_ && cancel_->load(std::memory_order_relaxed))
    r.cancelled = true;
  return r;
}

RepetitionMap threadRepetitions(unsigned threads, const std::atomic<bool> *cancel) {
  return [threads, cancel](std::uint64_t first, std::uint64_t count,
                           const RepetitionFactory &factory, std::vector<Repetition> &out) {
    out.assign(count, Repetition{});
    std::atomic<std::uint64_t> next{0};
    auto work = [&]() {
      RepetitionFunction f = factory();
      for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed))
          return;
        const std::uint64_t i = next.fetch_add(1);
        if (i >= count)
          return;
        out[i] = f(first + i);
      }
    };
    const unsigned t = static_cast<unsigned>(std::min<std::uint64_t>(std::max(threads, 1u), count));
    std::vector<std::thread> team;
    startTeam(
        team, 1, t, [&](unsigned) { return std::thread(work); }, [&] { next.store(count); });
    if (t > 0)
      work();
    for (std::thread &th : team)
      th.join();
    if (cancel && cancel->load())
      return false;
    for (const Repetition &r : out)
      if (r.cancelled)
        return false;
    return true;
  };
}

} // namespace smc::engine
