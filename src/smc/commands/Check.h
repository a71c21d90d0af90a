// `smc check`: statistical model checking in one process (or, through
// smc_mpi, over the processes of an MPI job). The model is simulated and the
// property judged in memory, sample i always on the generator of (the run's
// seed, i); the outcomes reach the tests in index order, after every sample,
// as smcrun feeds them, so that a run's decisions depend on the seed alone.
// The command line checks the form and range of each option (CLI11); the
// checks of the files and of the tests are here.
#ifndef SMC_CHECK_H
#define SMC_CHECK_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Distribution.h"
#include "Model.h"
#include "OrderedSampler.h"
#include "ResultWriter.h"
#include "Run.h"
#include "Splitting.h"

namespace CLI {
class App;
}

namespace smc::cli {

struct CheckOptions {
  ModelOptions model;
  std::optional<std::string> property, expression;
  // The tests in command-line order: a -t text or a -f file.
  using TestSource = cli::TestSource;
  std::vector<TestSource> tests;
  std::optional<unsigned> threads;         // 1 to maxThreads
  std::optional<std::uint64_t> seed;       // 0 to maxSeed
  std::optional<std::uint64_t> maxSamples; // 1 to maxSeed (SPLIT: repetitions)
  std::optional<std::string> score;        // SPLIT's importance function
  std::optional<unsigned> particles;       // SPLIT's N, 2 to 100000
  bool json = false;
};

// Declares the subcommand `check` and its options on app (smc's and
// smc_mpi's).
CLI::App *addCheckCommand(CLI::App &app, CheckOptions &options);

// Runs the command; returns the exit status.
int check(const CheckOptions &options, const Distribution &distribution);

} // namespace smc::cli

#endif
