// Experiment: simulated runs of a test on seeded Bernoulli outcomes, and the
// exact distribution of its decision by forward propagation over (n, x).
#include "Experiment.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include <gsl/gsl_cdf.h>

#include "ConfidenceSequence.h"
#include "Registry.h"

namespace smc {

namespace {

const unsigned long chunkRuns = 250;

// SplitMix64 (S. Vigna), to turn (seed, chunk) into a well-mixed generator seed.
std::uint64_t mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A uniform double in [0, 1) from the top 53 bits, the same on every platform
// (std::uniform_real_distribution is not specified exactly).
double uniform(std::mt19937_64 &gen) { return static_cast<double>(gen() >> 11) * 0x1.0p-53; }

template <class Task> void parallelFor(std::size_t count, unsigned threads, Task task) {
  std::atomic<std::size_t> next(0);
  auto worker = [&]() {
    for (std::size_t i = next++; i < count; i = next++)
      task(i);
  };
  std::vector<std::thread> team;
  for (unsigned t = 1; t < std::max(1u, threads); ++t)
    team.emplace_back(worker);
  worker();
  for (std::thread &thread : team)
    thread.join();
}

// Whether the estimate of a decided estimator covers p (lies within delta of
// it), and whether p lies in the interval that the estimator reports.
void coverage(const Result &result, double p, bool &covered, bool &inInterval) {
  const double slack = 1e-12;
  covered = std::fabs(*result.estimate - p) <= *result.parameters.find("delta") + slack;
  inInterval = p >= result.interval->lower - slack && p <= result.interval->upper + slack;
}

// Whether a hypothesis test decided at x/n exactly equal to its theta.
bool atTie(const Result &result) {
  const double theta = *result.parameters.find("theta");
  return result.family == Family::Hypothesis &&
         static_cast<double>(result.successes) / static_cast<double>(result.samples) == theta;
}

Tally runChunk(const Job &job, unsigned long count, std::uint64_t seed) {
  std::unique_ptr<Test> test(makeTest(job.line, static_cast<unsigned long>(seed)));
  std::mt19937_64 gen(seed);
  Tally tally;
  tally.minN = job.cap;
  double fLo = 0, fHi = 1;
  if (job.truth.drawn) {
    fLo = gsl_cdf_beta_P(job.truth.lo, job.truth.alpha, job.truth.beta);
    fHi = gsl_cdf_beta_P(job.truth.hi, job.truth.alpha, job.truth.beta);
  }
  for (unsigned long r = 0; r < count; ++r) {
    double p = job.truth.p;
    if (job.truth.drawn)
      p = gsl_cdf_beta_Pinv(fLo + (fHi - fLo) * uniform(gen), job.truth.alpha, job.truth.beta);
    test->reset();
    unsigned long n = 0, x = 0;
    while (test->verdict() == Verdict::Undecided && n < job.cap) {
      ++n;
      if (uniform(gen) < p)
        ++x;
      test->update(n, x);
    }
    ++tally.runs;
    const double used = static_cast<double>(n);
    tally.sumN += used;
    tally.sumN2 += used * used;
    tally.minN = std::min(tally.minN, n);
    tally.maxN = std::max(tally.maxN, n);
    if (test->verdict() == Verdict::Undecided) {
      ++tally.undecided;
      continue;
    }
    const Result result = test->result();
    if (atTie(result))
      ++tally.ties;
    if (result.family == Family::Hypothesis) {
      ++(result.verdict == Verdict::Accept ? tally.accepted : tally.rejected);
      continue;
    }
    ++tally.accepted;
    bool covered, inInterval;
    coverage(result, p, covered, inInterval);
    tally.covered += covered;
    tally.inInterval += inInterval;
  }
  return tally;
}

Exact runExact(const ExactJob &job) {
  std::unique_ptr<Test> test(makeTest(job.line));
  const double p = job.p, q = 1 - p, tiny = 1e-250;
  Exact e;
  double sumN2 = 0;
  // mass[i]: probability of being undecided after n samples with x = lo + i.
  std::vector<double> mass{1.0}, next;
  unsigned long lo = 0, n = 0;
  while (!mass.empty() && n < job.cap) {
    ++n;
    next.assign(mass.size() + 1, 0.0);
    for (std::size_t i = 0; i < mass.size(); ++i) {
      next[i] += mass[i] * q;
      next[i + 1] += mass[i] * p;
    }
    const double nd = static_cast<double>(n);
    for (std::size_t i = 0; i < next.size(); ++i) {
      if (next[i] < tiny) {
        e.undecided += next[i];
        next[i] = 0;
        continue;
      }
      test->reset();
      if (test->update(n, lo + i) == Verdict::Undecided)
        continue;
      const double w = next[i];
      next[i] = 0;
      e.meanN += w * nd;
      sumN2 += w * nd * nd;
      const Result result = test->result();
      if (result.family == Family::Hypothesis) {
        (result.verdict == Verdict::Accept ? e.accepted : e.rejected) += w;
        continue;
      }
      e.accepted += w;
      bool covered, inInterval;
      coverage(result, p, covered, inInterval);
      e.covered += covered ? w : 0;
      e.inInterval += inInterval ? w : 0;
    }
    std::size_t begin = 0, end = next.size();
    while (begin < end && next[begin] == 0)
      ++begin;
    while (end > begin && next[end - 1] == 0)
      --end;
    mass.assign(next.begin() + static_cast<long>(begin), next.begin() + static_cast<long>(end));
    lo += begin;
  }
  const double cap = static_cast<double>(job.cap);
  for (double w : mass) {
    e.undecided += w;
    e.meanN += w * cap;
    sumN2 += w * cap * cap;
  }
  e.sdN = std::sqrt(std::max(0.0, sumN2 - e.meanN * e.meanN));
  return e;
}

} // namespace

Test *makeTest(const std::string &line, unsigned long seed) {
  const TestRow *row = findRow(line);
  if (row == nullptr) {
    std::cerr << line << " : no such test" << std::endl;
    std::exit(1);
  }
  Built built = buildTest(*row, line, [seed] { return seed; });
  if (built.test == nullptr) {
    std::cerr << built.error.text() << std::endl;
    std::exit(1);
  }
  return built.test.release();
}

Truth fixedAt(double p) { return Truth{p, false, 1, 1, 0, 1}; }

Truth drawnFrom(double alpha, double beta, double lo, double hi) {
  return Truth{0.5 * (lo + hi), true, alpha, beta, lo, hi};
}

void Tally::add(const Tally &other) {
  if (runs == 0) {
    minN = other.minN;
  } else if (other.runs != 0) {
    minN = std::min(minN, other.minN);
  }
  runs += other.runs;
  accepted += other.accepted;
  rejected += other.rejected;
  undecided += other.undecided;
  covered += other.covered;
  inInterval += other.inInterval;
  ties += other.ties;
  maxN = std::max(maxN, other.maxN);
  sumN += other.sumN;
  sumN2 += other.sumN2;
}

double Tally::meanN() const { return runs ? sumN / double(runs) : 0; }

double Tally::sdN() const {
  if (runs < 2)
    return 0;
  const double mean = meanN();
  return std::sqrt(std::max(0.0, (sumN2 - double(runs) * mean * mean) / double(runs - 1)));
}

std::vector<Tally> simulate(const std::vector<Job> &jobs, unsigned threads) {
  struct Chunk {
    std::size_t job;
    unsigned long first, count;
  };
  std::vector<Chunk> chunks;
  for (std::size_t j = 0; j < jobs.size(); ++j)
    for (unsigned long first = 0; first < jobs[j].runs; first += chunkRuns)
      chunks.push_back({j, first, std::min(chunkRuns, jobs[j].runs - first)});
  std::vector<Tally> parts(chunks.size());
  parallelFor(chunks.size(), threads, [&](std::size_t i) {
    const Chunk &c = chunks[i];
    const std::uint64_t seed = mix(jobs[c.job].seed ^ mix(c.first / chunkRuns + 1));
    parts[i] = runChunk(jobs[c.job], c.count, seed);
  });
  std::vector<Tally> tallies(jobs.size());
  for (std::size_t i = 0; i < chunks.size(); ++i)
    tallies[chunks[i].job].add(parts[i]);
  return tallies;
}

std::vector<Exact> computeExact(const std::vector<ExactJob> &jobs, unsigned threads) {
  std::vector<Exact> results(jobs.size());
  parallelFor(jobs.size(), threads, [&](std::size_t i) { results[i] = runExact(jobs[i]); });
  return results;
}

std::vector<Outcome> computeSequenceExact(const std::vector<ExactJob> &jobs, unsigned threads,
                                          double tiny) {
  std::vector<Outcome> results(jobs.size());
  parallelFor(jobs.size(), threads, [&](std::size_t i) {
    if (jobs[i].cap == 0)
      return;
    std::unique_ptr<Test> test(makeTest(jobs[i].line));
    const auto *cs = dynamic_cast<const ConfidenceSequence *>(test.get());
    if (cs == nullptr) {
      std::cerr << jobs[i].line << ": not a confidence sequence" << std::endl;
      std::exit(1);
    }
    const SequenceRule rule{cs->sequence(), false, jobs[i].p};
    results[i] = exactOutcome(rule, jobs[i].p, jobs[i].cap, cs->sequence().delta(), tiny);
  });
  return results;
}

} // namespace smc
