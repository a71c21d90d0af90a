// `smc check` (see Check.h), the front end of the check study
// (CheckStudy.h): the options, the warnings and the closing lines.
#include "Check.h"

#include "Commands.h"
#include "RunFields.h"
#include "Status.h"

#include <cstdio>
#include <iostream>

#include <CLI/CLI.hpp>

#include "CommandLine.h"
#include "Options.h"
#include "ResultWriter.h"
#include "Run.h"

namespace smc::cli {

CLI::App *addCheckCommand(CLI::App &app, CheckOptions &o) {
  CLI::App *c = app.add_subcommand(
      "check", "Estimate or test the probability that a BLTL property holds on a run of the "
               "model, with the statistical tests of smcrun");
  addModelArgument(*c, o.request.model);
  addPropertyArguments(*c, o.request.property, o.request.expression);
  addTestArguments(*c, o.request.tests,
                   "a test, as a line of a test file: 'SPRT 0.75 100 0.05' (repeatable)");
  addSamplingOptions(*c, o.request, reportedSeedHelp,
                     "stop after N samples (SPLIT: N repetitions); undecided tests are reported "
                     "so (exit status 3) (default: no limit; SPLIT: 10000)");
  c->add_option("--score", o.request.score,
                "SPLIT's importance function: an expression over the nodes, higher is closer "
                "to the target (default: the number of the target's literals that hold)")
      ->type_name("EXPR");
  c->add_option_function<unsigned>(
       "--particles", [&o](const unsigned &v) { o.request.particles = v; },
       "SPLIT's particles per repetition, a tenth of them (at least 1) killed per level "
       "(default: 100, ten times more, up to 100000, while most repetitions end at 0)")
      ->transform(decimal())
      ->check(range(2, 100000, "100000"));
  c->add_flag("--json", o.json, "write JSON Lines (default: text)");
  addOverrides(*c, o.request.model, "horizon: runs of steps 0..H");
  return c;
}

int check(const CheckOptions &o, const Distribution &d) {
  CheckStudy study;
  std::string error;
  const bool ready = study.prepare(o.request, d, error);
  // Past the runs' last step the finite-trace rule decides (F false, G
  // true), which is seldom what the property meant.
  for (const std::string &warning : study.warnings())
    if (d.primary) {
      std::fprintf(stderr, "smc: warning: %s\n", warning.c_str());
      std::fflush(stderr);
    }
  if (!ready)
    return d.fail(error);
  StdoutWriter out(o.json);
  ResultWriter &writer = out.writer();
  if (study.noTests()) {
    if (d.primary)
      writer.noTests();
    return statusDecided;
  }
  const CheckResult r = study.run(d, writer);
  const int exitStatus = r.status;
  if (!d.primary)
    return exitStatus;
  if (!r.writeError.empty()) {
    if (!o.json)
      std::cout << std::endl; // the result line stopped after its counts
    return d.fail(r.writeError);
  }
  if (exitStatus == statusError && r.splitCancelled)
    return d.fail("interrupted during the repetitions of " + study.splitLabel(r.splits.size()));
  if (exitStatus == statusError)
    return d.fail("interrupted after " + std::to_string(r.samples) + " samples");
  for (Test *t : r.tests)
    if (t->verdict() == Verdict::Undecided)
      writer.undecided(t->result(), r.samples, r.successes);
  for (const Result &e : r.estimates)
    writer.interval(e);
  for (const SplitResult &e : r.splits)
    writer.split(e);
  SessionReport report;
  report.samples = r.samples;
  report.successes = r.successes;
  report.cpuSeconds = r.cpuSeconds;
  report.wallSeconds = r.wallSeconds;
  const bool several = d.processes > 1;
  report.extra = runFields(o.request.model.path, study.model());
  report.extra.insert(report.extra.end(),
                      {{"seed", "Seed", study.seed()},
                       {"processes", several ? "Processes" : "", d.processes},
                       {"threads", several ? "Threads per process" : "Threads", study.threads()},
                       {"wall_milliseconds", "", static_cast<long long>(r.wallSeconds * 1000)}});
  if (study.hasSplits() && r.tests.empty()) {
    // SPLIT tests alone: their repetitions and steps in place of the samples.
    unsigned long long runs = 0;
    for (const SplitResult &e : r.splits)
      runs += e.runs;
    report.sampled = false;
    report.extra.insert(
        report.extra.begin(),
        {{"runs", "Runs", runs}, {"simulated_steps", "Simulated steps", r.simulatedSteps}});
  } else if (study.hasSplits()) {
    report.extra.push_back({"simulated_steps", "Simulated steps", r.simulatedSteps});
  }
  writer.report(report);
  return exitStatus;
}

} // namespace smc::cli

// Its row of the command table (Commands.h).
namespace smc::cli {
namespace {
const CommandRegistration checkRow{
    {30, 20, "check estimates or tests the probability that a BLTL property holds",
     [] { return tableRow("check", addCheckCommand, check, true); }}};
} // namespace
} // namespace smc::cli
