// The check study (see CheckStudy.h): every input checked before the
// first sample, the consumer that feeds the tests in index order (each
// decision handed to the writer as it is made, as smcrun's session does),
// then SPLIT's repetitions.
#include "CheckStudy.h"

#include <chrono>
#include <limits>
#include <memory>

#include <gsl/gsl_errno.h>

#include "FastRandom.h"
#include "Monitor.h"
#include "Sample.h"
#include "Split.h"
#include "SplitRule.h"
#include "Status.h"
#include "StatusLine.h"
#include "UpdatePass.h"

namespace smc::cli {

using namespace smc::engine;

// Everything a run needs, checked.
struct CheckSetup {
  ModelRun model;
  std::optional<Program> program;
  std::optional<bltl::Monitor> monitor;
  std::int64_t horizon = 0; // the last step the property looks at
  std::vector<std::unique_ptr<Test>> tests;
  std::vector<SplitLine> splits; // the SPLIT tests, in command-line order
  std::optional<SplitTarget> target;
  PropertySource source;
  unsigned threads = 1;
  std::uint64_t maxSamples = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t seed = 0;
};

namespace {

bool readProperty(const CheckRequest &o, CheckSetup &s, std::string &error) {
  return readPropertySource(o.property, o.expression, s.source, error) &&
         buildMonitor(s.source, s.program->names(), s.monitor, error, &s.horizon);
}

// The tests of every -t and -f, in command-line order, each source parsed
// with the driver programs' parser. Lai's coin is seeded from the run's seed
// and the number of coins seeded before it.
bool readTests(const CheckRequest &o, CheckSetup &s, std::string &error, bool &noneInFiles) {
  const SeedSource coinSeed = coinSeeds(s.seed);
  bool anyFile = false;
  for (const TestSource &source : o.tests) {
    anyFile = anyFile || source.file;
    std::vector<TestLine> lines;
    if (!appendTestLines(source, lines, error))
      return false;
    // SPLIT lines are this command's own; the rest go to the test parser,
    // line by line, so that the first refused line of either kind is named.
    for (const TestLine &line : lines) {
      if (!isSplitLine(line.text)) {
        if (!buildTests({line}, coinSeed, s.tests, error))
          return false;
        continue;
      }
      std::string why;
      std::optional<SplitLine> split = parseSplitLine(line.text, why);
      if (!split) {
        error = line.where + ": " + why;
        return false;
      }
      s.splits.push_back(std::move(*split));
    }
  }
  if (o.tests.empty()) {
    error = "no test: give -t TEST or -f TESTFILE";
    return false;
  }
  noneInFiles = s.tests.empty() && s.splits.empty() && anyFile;
  return true;
}

} // namespace

CheckStudy::CheckStudy() : setup_(std::make_unique<CheckSetup>()) {}
CheckStudy::~CheckStudy() = default;

const ModelRun &CheckStudy::model() const { return setup_->model; }
std::uint64_t CheckStudy::seed() const { return setup_->seed; }
unsigned CheckStudy::threads() const { return setup_->threads; }
bool CheckStudy::hasSplits() const { return !setup_->splits.empty(); }
std::string CheckStudy::splitLabel(std::size_t i) const { return setup_->splits[i].label; }

bool CheckStudy::prepare(const CheckRequest &o, const Distribution &d, std::string &error) {
  request_ = o;
  // GSL's default handler aborts on a domain or range error; an extreme
  // test parameter must give a NaN (which decides nothing) instead.
  gsl_set_error_handler_off();
  CheckSetup &s = *setup_;
  // The seed first: Lai's coins are seeded from it. The options' ranges
  // are checked by the command line.
  s.seed = resolveSeed(o.seed, d);
  s.threads = resolveThreads(o.threads);
  if (o.maxSamples)
    s.maxSamples = *o.maxSamples;

  if (!loadRun(o.model, s.model, error))
    return false;
  s.program.emplace(s.model.network, s.model.settings);
  if (!readProperty(o, s, error))
    return false;
  // Past the runs' last step the finite-trace rule decides (F false, G
  // true), which is seldom what the property meant.
  if (static_cast<std::uint64_t>(s.horizon) > s.model.settings.steps)
    warnings_.push_back("the property looks up to step " + std::to_string(s.horizon) +
                        ", past the runs' last step " + std::to_string(s.model.settings.steps) +
                        "; it is judged on steps 0 to " + std::to_string(s.model.settings.steps) +
                        " only");
  if (!readTests(o, s, error, noneInFiles_))
    return false;
  if (!s.splits.empty()) {
    s.target.emplace();
    if (!buildSplitTarget(s.source.text, s.program->names(), o.score, s.model.settings.steps,
                          *s.target, error)) {
      if (!(error.rfind("--score", 0) == 0 || error == splitForms))
        error = s.source.file + ": " + error;
      return false;
    }
  } else if (o.score) {
    error = "--score: only SPLIT tests use an importance function, and there is none";
    return false;
  } else if (o.particles) {
    error = "--particles: only SPLIT tests use particles, and there is none";
    return false;
  }
  return true;
}

CheckResult CheckStudy::run(const Distribution &d, ResultWriter &writer) {
  // Sampling.
  installSignals();
  CheckSetup &s = *setup_;
  const CheckRequest &o = request_;
  CheckResult result;
  std::vector<Test *> &tests = result.tests;
  for (auto &t : s.tests)
    tests.push_back(t.get());
  StatusLine status(d.primary && StatusLine::terminal(), StatusStyle::Estimate);
  std::vector<Result> &estimates = result.estimates;
  std::uint64_t &n = result.samples, &x = result.successes;
  bool allDecided = false;
  std::string &writeError = result.writeError;

  const double cpuStart = cpuSeconds();
  const auto wallStart = std::chrono::steady_clock::now();
  const Program &program = *s.program;
  const bltl::Monitor &monitor = *s.monitor;
  SampleFactory factory = [&program, &monitor, &s]() -> SampleFunction {
    auto sample = std::make_shared<PropertySample>(program, monitor, s.seed, &interrupted);
    return [sample](std::uint64_t i) { return (*sample)(i); };
  };
  Consumer consumer = [&](std::uint64_t, const std::uint8_t *outcomes, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      ++n;
      x += outcomes[k];
      PassOutcome pass = updatePass(tests, n, x, writer, status);
      if (!pass.error.empty()) {
        writeError = pass.error;
        return false;
      }
      for (Result &r : pass.decided)
        if (r.family == Family::Estimation)
          estimates.push_back(std::move(r));
      if (pass.allDecided) {
        allDecided = true;
        return false;
      }
    }
    status.show(n, x, tests);
    return true;
  };
  const SamplerConfig config = samplingConfig(s.threads, s.maxSamples);
  SamplerResult ran;
  if (!s.tests.empty())
    ran = d.run(config, factory, consumer);
  else
    allDecided = true;
  // The SPLIT tests, one after the other, once the other tests are done.
  std::vector<SplitResult> &splits = result.splits;
  std::uint64_t &simulatedSteps = result.simulatedSteps;
  bool &splitCancelled = result.splitCancelled;
  bool splitsDecided = true;
  // Every process must make the same calls of the (collective) map: only
  // the primary knows of a writer's error, and each its own stop signal,
  // which the map itself shares; so over several processes the stage runs
  // whenever the sampling was not cancelled.
  if (!ran.cancelled && (d.processes > 1 || (writeError.empty() && !interrupted.load()))) {
    const RepetitionMap map = d.repetitions(s.threads, &interrupted);
    const std::uint64_t cap = o.maxSamples ? *o.maxSamples : splitDefaultCap;
    for (std::size_t i = 0; i < s.splits.size() && !splitCancelled; ++i) {
      SplitResult r;
      if (!runSplit(s.splits[i], *s.target, program, s.seed, i, cap,
                    o.particles ? *o.particles : splitParticles, !o.particles, map, &interrupted, r)) {
        splitCancelled = true;
        break;
      }
      simulatedSteps += r.steps;
      splitsDecided = splitsDecided && r.decided;
      splits.push_back(std::move(r));
    }
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  status.erase();

  int exitStatus =
      !writeError.empty() || ran.cancelled || splitCancelled || (interrupted.load() && !allDecided)
          ? statusError
      : !allDecided || !splitsDecided ? statusUndecided
                                      : statusDecided;
  result.cpuSeconds = d.conclude(cpuSeconds() - cpuStart, exitStatus);
  result.wallSeconds = wall;
  result.status = exitStatus;
  return result;
}

} // namespace smc::cli
