// `smc check` (see Check.h): the command line, the checks of every input
// before the first sample, the consumer that feeds the tests in index
// order, and the closing lines.
#include "Check.h"

#include "RunFields.h"
#include "Status.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>
#include <gsl/gsl_errno.h>

#include "BnReader.h"
#include "CommandLine.h"
#include "Cpus.h"
#include "Diag.h"
#include "FastRandom.h"
#include "Limits.h"
#include "Monitor.h"
#include "Options.h"
#include "Parser.h"
#include "ReadFile.h"
#include "Registry.h"
#include "ResultWriter.h"
#include "Run.h"
#include "Sample.h"
#include "Split.h"
#include "SplitRule.h"
#include "StatusLine.h"
#include "TestFile.h"
#include "UpdatePass.h"

namespace smc::cli {

using namespace smc::engine;

namespace {

// Everything a run needs, checked.
struct Setup {
  ModelRun model;
  std::optional<Program> program;
  std::optional<bltl::Monitor> monitor;
  std::int64_t horizon = 0; // the last step the property looks at
  std::vector<std::unique_ptr<Test>> tests;
  std::vector<SplitLine> splits;  // the SPLIT tests, in command-line order
  std::optional<SplitTarget> target;
  PropertySource source;
  unsigned threads = 1;
  std::uint64_t maxSamples = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t seed = 0;
};

bool readProperty(const CheckOptions &o, Setup &s, std::string &error) {
  return readPropertySource(o.property, o.expression, s.source, error) &&
         buildMonitor(s.source, s.program->names(), s.monitor, error, &s.horizon);
}

// The tests of every -t and -f, in command-line order, each source parsed
// with the driver programs' parser. Lai's coin is seeded from the run's seed
// and the number of coins seeded before it.
bool readTests(const CheckOptions &o, Setup &s, std::string &error, bool &noneInFiles) {
  const SeedSource coinSeed = coinSeeds(s.seed);
  bool anyFile = false;
  for (const CheckOptions::TestSource &source : o.tests) {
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

CLI::App *addCheckCommand(CLI::App &app, CheckOptions &o) {
  CLI::App *c = app.add_subcommand(
      "check", "Estimate or test the probability that a BLTL property holds on a run of the "
               "model, with the statistical tests of smcrun");
  addModelArgument(*c, o.model);
  addPropertyArguments(*c, o.property, o.expression);
  addTestArguments(*c, o.tests,
                   "a test, as a line of a test file: 'SPRT 0.75 100 0.05' (repeatable)");
  addThreadsOption(*c, o.threads);
  addSeedOption(*c, o.seed,
                "seed of the run (default: a fresh seed, given in the report)");
  addMaxSamplesOption(*c, o.maxSamples,
                      "stop after N samples (SPLIT: N repetitions); undecided tests are reported so "
                      "(exit status 3) (default: no limit; SPLIT: 10000)");
  c->add_option("--score", o.score,
                 "SPLIT's importance function: an expression over the nodes, higher is closer "
                 "to the target (default: the number of the target's literals that hold)")
      ->type_name("EXPR");
  c->add_option_function<unsigned>(
       "--particles", [&o](const unsigned &v) { o.particles = v; },
       "SPLIT's particles per repetition, a tenth of them (at least 1) killed per level "
       "(default: 100)")
      ->transform(decimal())
      ->check(range(2, 100000, "100000"));
  c->add_flag("--json", o.json, "write JSON Lines (default: text)");
  addOverrides(*c, o.model, "horizon: runs of steps 0..H");
  return c;
}

int check(const CheckOptions &o, const Distribution &d) {
  // GSL's default handler aborts on a domain or range error; an extreme
  // test parameter must give a NaN (which decides nothing) instead.
  gsl_set_error_handler_off();
  Setup s;
  // The seed first: Lai's coins are seeded from it. The options' ranges
  // are checked by the command line.
  s.seed = resolveSeed(o.seed, d);
  s.threads = resolveThreads(o.threads);
  if (o.maxSamples)
    s.maxSamples = *o.maxSamples;

  std::string error;
  if (!loadRun(o.model, s.model, error))
    return d.fail(error);
  s.program.emplace(s.model.network, s.model.settings);
  if (!readProperty(o, s, error))
    return d.fail(error);
  // Past the runs' last step the finite-trace rule decides (F false, G
  // true), which is seldom what the property meant.
  if (d.primary && static_cast<std::uint64_t>(s.horizon) > s.model.settings.steps) {
    std::fprintf(stderr,
                 "smc: warning: the property looks up to step %lld, past the runs' last step "
                 "%llu; it is judged on steps 0 to %llu only\n",
                 static_cast<long long>(s.horizon),
                 static_cast<unsigned long long>(s.model.settings.steps),
                 static_cast<unsigned long long>(s.model.settings.steps));
    std::fflush(stderr);
  }
  bool noneInFiles = false;
  if (!readTests(o, s, error, noneInFiles))
    return d.fail(error);
  if (!s.splits.empty()) {
    s.target.emplace();
    if (!buildSplitTarget(s.source.text, s.program->names(), o.score, s.model.settings.steps,
                          *s.target, error))
      return d.fail(error.rfind("--score", 0) == 0 || error == splitForms
                        ? error
                        : s.source.file + ": " + error);
  } else if (o.score) {
    return d.fail("--score: only SPLIT tests use an importance function, and there is none");
  } else if (o.particles) {
    return d.fail("--particles: only SPLIT tests use particles, and there is none");
  }
  TextWriter text(std::cout, ReportStyle::Summary);
  JsonLinesWriter json(std::cout);
  ResultWriter &writer = o.json ? static_cast<ResultWriter &>(json) : text;
  if (noneInFiles) {
    if (d.primary)
      writer.noTests();
    return statusDecided;
  }

  // Sampling.
  installSignals();
  std::vector<Test *> tests;
  for (auto &t : s.tests)
    tests.push_back(t.get());
  StatusLine status(d.primary && StatusLine::terminal(), StatusStyle::Estimate);
  std::vector<Result> estimates;  // decided estimators, in decision order
  std::uint64_t n = 0, x = 0;
  bool allDecided = false;
  std::string writeError;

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
  std::vector<SplitResult> splits;
  std::uint64_t simulatedSteps = 0;
  bool splitCancelled = false, splitsDecided = true;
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
                    o.particles ? *o.particles : splitParticles, map, &interrupted, r)) {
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

  int exitStatus = !writeError.empty() || ran.cancelled || splitCancelled ||
                           (interrupted.load() && !allDecided)
                       ? statusError
                   : !allDecided || !splitsDecided ? statusUndecided
                                                   : statusDecided;
  const double cpu = d.conclude(cpuSeconds() - cpuStart, exitStatus);
  if (!d.primary)
    return exitStatus;
  if (!writeError.empty()) {
    if (!o.json)
      std::cout << std::endl;  // the result line stopped after its counts
    return d.fail(writeError);
  }
  if (exitStatus == statusError && splitCancelled)
    return d.fail("interrupted during the repetitions of " + s.splits[splits.size()].label);
  if (exitStatus == statusError)
    return d.fail("interrupted after " + std::to_string(n) + " samples");
  for (Test *t : tests)
    if (t->verdict() == Verdict::Undecided)
      writer.undecided(t->result(), n, x);
  for (const Result &r : estimates)
    writer.interval(r);
  for (const SplitResult &r : splits)
    writer.split(r);
  SessionReport report;
  report.samples = n;
  report.successes = x;
  report.cpuSeconds = cpu;
  report.wallSeconds = wall;
  const bool several = d.processes > 1;
  report.extra = runFields(o.model.path, s.model);
  report.extra.insert(report.extra.end(),
                      {{"seed", "Seed", s.seed},
                       {"processes", several ? "Processes" : "", d.processes},
                       {"threads", several ? "Threads per process" : "Threads", s.threads},
                       {"wall_milliseconds", "", static_cast<long long>(wall * 1000)}});
  if (!s.splits.empty())
    report.extra.push_back({"simulated_steps", "Simulated steps", simulatedSteps});
  writer.report(report);
  return exitStatus;
}

} // namespace smc::cli
