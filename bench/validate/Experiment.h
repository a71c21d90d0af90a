// Experiment: runs a statistical test, built from its test-file line, on
// Bernoulli outcomes drawn in-process from a seeded generator, many times
// over, and computes the same quantities exactly by propagating the
// distribution of the success count through the test's own decision rule.
//
// Every run gets fresh outcomes and a test object whose decision fields are
// reset; outcomes are fed one sample at a time with the cumulative counts, as
// the serial sampling loop feeds them. A run that has not decided after `cap`
// samples is stopped and counted as undecided. Runs are split into chunks of
// fixed size, each with its own generator seeded from the job's seed and the
// chunk's number, so the results do not depend on the number of threads.
#ifndef SMC_VALIDATE_EXPERIMENT_H
#define SMC_VALIDATE_EXPERIMENT_H

#include <cstdint>
#include <string>
#include <vector>

#include "Sequential.h"
#include "Test.h"

namespace smc {

// Builds the test of the line through the registry; a test with its own
// generator (Lai's coin) gets seed, so that runs repeat exactly. A bad line
// ends the program with its error line. The caller owns the test.
Test *makeTest(const std::string &line, unsigned long seed = 1);

// The true success probability of every run: fixed at p, or, when `drawn`,
// drawn afresh for each run from the beta law with shape parameters alpha and
// beta restricted to [lo, hi] (by inversion of its distribution function).
struct Truth {
  double p;
  bool drawn;
  double alpha, beta, lo, hi;
};
Truth fixedAt(double p);
Truth drawnFrom(double alpha, double beta, double lo, double hi);

struct Job {
  std::string line;
  Truth truth;
  unsigned long runs;
  unsigned long cap;
  std::uint64_t seed;
};

// What a set of runs did. For hypothesis tests `accepted` and `rejected`
// count status 2 and 1; for estimators `accepted` counts the decided runs,
// `covered` those whose estimate lies within delta of the run's p, and
// `inInterval` those whose p lies in the estimator's final interval (for
// BEST the interval moved inward at 0 and 1, for CHB estimate -+ delta).
// `ties` counts decisions of hypothesis tests at x/n exactly equal to theta
// (where Lai's coin decides).
struct Tally {
  unsigned long runs = 0, accepted = 0, rejected = 0, undecided = 0;
  unsigned long covered = 0, inInterval = 0, ties = 0;
  unsigned long minN = 0, maxN = 0;
  double sumN = 0, sumN2 = 0; // over all runs, undecided ones counted at the cap
  void add(const Tally &other);
  double fraction(unsigned long count) const { return runs ? double(count) / double(runs) : 0; }
  double meanN() const;
  double sdN() const;
};

// Runs every job, spreading chunks of runs over `threads` threads; the
// result i belongs to job i.
std::vector<Tally> simulate(const std::vector<Job> &jobs, unsigned threads);

// The same quantities as probabilities, at a fixed p: the distribution of the
// success count among the undecided paths is carried from n to n + 1, and
// every (n, x) with mass is put to the test's doTest. Mass below 1e-250 is
// dropped (and counted as undecided); paths alive at the cap are undecided.
struct Exact {
  double accepted = 0, rejected = 0, undecided = 0, covered = 0, inInterval = 0;
  double meanN = 0, sdN = 0; // with undecided paths counted at the cap
};
struct ExactJob {
  std::string line;
  double p;
  unsigned long cap;
};
std::vector<Exact> computeExact(const std::vector<ExactJob> &jobs, unsigned threads);

// The exact figures of a CS line at a fixed p, which depend on the sample
// path and not only on (n, x): the rule on C_n alone, propagated over
// (n, x, whether p has left some C_k), with mass below `tiny` dropped and
// counted as undecided (Sequential.h). Its mean sample number bounds the CS
// rule's from above and its P(stayed) bounds the rule's coverage from below.
std::vector<Outcome> computeSequenceExact(const std::vector<ExactJob> &jobs, unsigned threads,
                                          double tiny);

} // namespace smc

#endif
