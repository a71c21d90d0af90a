// Distribution: how a sampling command of smc spreads its work, over the
// threads of this process (smc) or over the processes of an MPI job and
// their threads (smc_mpi). The commands (check, compare, sweep, timecourse,
// attractors --samples) take one and run the same code either way: every
// process runs the command with the same options and reads the same
// inputs, the collective steps below are reached by all processes in the
// same order, and the primary process alone feeds the tests and writes
// output, so that the output for a seed does not depend on where the
// samples were drawn.
#ifndef SMC_DISTRIBUTION_H
#define SMC_DISTRIBUTION_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrderedSampler.h"
#include "Splitting.h"

namespace smc::cli {

struct Distribution {
  // This process writes the output (and feeds the tests).
  bool primary = true;
  // This process's place among them (0 for the primary one) and their number.
  unsigned index = 0;
  unsigned processes = 1;
  // The run's seed as the primary process chose it (collective).
  std::function<std::uint64_t(std::uint64_t)> shareSeed;
  // Draws the samples in index order: consumer is called on the primary
  // process only; every process learns whether it stopped or was cancelled
  // (collective).
  std::function<engine::SamplerResult(const engine::SamplerConfig &, const engine::SampleFactory &,
                                      const engine::Consumer &)>
      run;
  // After the run: the processor seconds of every process added up, and
  // the primary process's exit status handed to every process (collective).
  std::function<double(double cpuSeconds, int &status)> conclude;
  // The primary process's status handed to every process, where a step that
  // only the primary process takes (opening an output, feeding the tests)
  // decides whether the others go on (collective).
  std::function<void(int &status)> shareStatus;
  // Every process's counts added up, cell by cell, on the primary process
  // (collective; counts has the same length everywhere).
  std::function<void(std::vector<std::uint64_t> &counts)> sumCounts;
  // Every process's words, in process order, on the primary process (empty
  // elsewhere) (collective; the lengths may differ).
  std::function<std::vector<std::vector<std::uint64_t>>(const std::vector<std::uint64_t> &)> gather;
  // The map of SPLIT's repetitions over the threads (and processes), made
  // for the run's thread count and cancel flag; every process receives all
  // the repetitions (collective).
  std::function<engine::RepetitionMap(unsigned threads, const std::atomic<bool> *cancel)>
      repetitions;

  // An error line, written by the primary process only (every process
  // meets the same error); returns the error status, 1.
  int fail(const std::string &line) const;
};

// The threads of this process alone.
Distribution localDistribution();

// The most threads of a process.
constexpr unsigned maxThreads = 4096;
// The largest seed (and sample limit): seeds are written in the JSON
// report as signed 64-bit numbers.
constexpr std::uint64_t maxSeed = 9223372036854775807ull;

// The default thread count: one per CPU this process may run on
// (usableCpus), at most maxThreads.
unsigned defaultThreads();

// A fresh seed from the system's random device, 0 to maxSeed.
std::uint64_t freshSeed();

// The seed of a run: the one given, else a fresh one that the primary
// process draws, either way the primary process's (collective).
std::uint64_t resolveSeed(const std::optional<std::uint64_t> &given, const Distribution &d);

// The threads of a run: the number given, else defaultThreads().
unsigned resolveThreads(const std::optional<unsigned> &given);

} // namespace smc::cli

#endif
