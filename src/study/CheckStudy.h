// The check study: statistical model checking in one process (or, through
// smc_mpi, over the processes of an MPI job). The model is simulated and
// the property judged in memory, sample i always on the generator of (the
// run's seed, i); the outcomes reach the tests in index order, after every
// sample, as smcrun feeds them, so that a run's decisions depend on the
// seed alone; SPLIT's tests run after the others. A study from a typed
// request to a result: the decisions go to the writer the front end gives
// as they are made, everything else is in the result for the front end
// (smc check, smc_mpi check) to write.
#ifndef SMC_CHECKSTUDY_H
#define SMC_CHECKSTUDY_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Distribution.h"
#include "Model.h"
#include "ResultWriter.h"
#include "Run.h"
#include "Split.h"
#include "Test.h"

namespace smc::cli {

struct CheckRequest {
  ModelOptions model;
  std::optional<std::string> property, expression;
  // The tests in command-line order: a -t text or a -f file.
  std::vector<TestSource> tests;
  std::optional<unsigned> threads;         // 1 to maxThreads
  std::optional<std::uint64_t> seed;       // 0 to maxSeed
  std::optional<std::uint64_t> maxSamples; // 1 to maxSeed (SPLIT: repetitions)
  std::optional<std::string> score;        // SPLIT's importance function
  std::optional<unsigned> particles;       // SPLIT's N, 2 to 100000
};

struct CheckResult {
  int status = 0; // Status.h
  // The writer's error line, which ended the run.
  std::string writeError;
  // A stop signal came during SPLIT's repetitions (of the test after the
  // last one in splits).
  bool splitCancelled = false;
  std::uint64_t samples = 0, successes = 0;
  std::vector<Test *> tests;     // the tests of the lines (the study owns them)
  std::vector<Result> estimates; // decided estimators, in decision order
  std::vector<SplitResult> splits;
  std::uint64_t simulatedSteps = 0;
  double cpuSeconds = 0, wallSeconds = 0; // cpu: every process's, added up
};

// What a prepared check runs (CheckStudy.cpp).
struct CheckSetup;

class CheckStudy {
public:
  CheckStudy();
  ~CheckStudy();
  // Checks the request before any sample: the seed (collective; Lai's
  // coins are seeded from it), the model, the property, the tests, SPLIT's
  // target. False with the error line; warnings() may hold lines either way.
  bool prepare(const CheckRequest &request, const Distribution &d, std::string &error);
  const std::vector<std::string> &warnings() const { return warnings_; }
  // Only test files without a test were given: there is nothing to run.
  bool noTests() const { return noneInFiles_; }
  // Samples (collective), each decision handed to writer as it is made
  // (on the primary process).
  CheckResult run(const Distribution &d, ResultWriter &writer);

  const ModelRun &model() const;
  std::uint64_t seed() const;
  unsigned threads() const;
  bool hasSplits() const;
  std::string splitLabel(std::size_t i) const;

private:
  CheckRequest request_;
  std::unique_ptr<CheckSetup> setup_;
  std::vector<std::string> warnings_;
  bool noneInFiles_ = false;
};

} // namespace smc::cli

#endif
