// `smc check` (see Check.h): the command line, the checks of every input
// before the first sample, the consumer that feeds the tests in index
// order, and the closing lines.
#include "Check.h"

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
#include "Parser.h"
#include "ReadFile.h"
#include "Registry.h"
#include "ResultWriter.h"
#include "Run.h"
#include "Sample.h"
#include "StatusLine.h"
#include "TestFile.h"
#include "UpdatePass.h"

namespace smc::cli {

using namespace smc::engine;

namespace {

std::string quoted(const std::string &s) { return "'" + s + "'"; }

// Everything a run needs, checked.
struct Setup {
  ModelRun model;
  std::optional<Program> program;
  std::optional<bltl::Monitor> monitor;
  std::int64_t horizon = 0; // the last step the property looks at
  std::vector<std::unique_ptr<Test>> tests;
  unsigned threads = 1;
  std::uint64_t maxSamples = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t seed = 0;
};

bool readProperty(const CheckOptions &o, Setup &s, std::string &error) {
  PropertySource source;
  return readPropertySource(o.property, o.expression, source, error) &&
         buildMonitor(source, s.program->names(), s.monitor, error, &s.horizon);
}

// The tests of every -t and -f, in command-line order, each source parsed
// with the driver programs' parser. Lai's coin is seeded from the run's seed
// and the number of coins seeded before it.
bool readTests(const CheckOptions &o, Setup &s, std::string &error, bool &noneInFiles) {
  auto coins = std::make_shared<std::uint64_t>(0);
  const std::uint64_t seed = s.seed;
  const SeedSource coinSeed = [coins, seed]() {
    return static_cast<unsigned long>(mix64(mix64(seed ^ 0x4c6169u) + (*coins)++));
  };
  bool anyFile = false;
  for (const CheckOptions::TestSource &source : o.tests) {
    std::vector<std::string> lines;
    std::string where;
    if (source.file) {
      anyFile = true;
      if (!readTestFile(source.text, lines, error))
        return false;
      where = source.text;
    } else {
      if (classifyLine(source.text) != LineKind::Candidate) {
        error = "-t " + quoted(source.text) + ": no test in the text";
        return false;
      }
      lines = {source.text};
      where = "-t";
    }
    ParsedTests parsed = parseTests(lines, coinSeed, Unread::Named);
    if (!parsed.error.empty()) {
      error = (source.file ? where + ":" + std::to_string(parsed.errorLine) : where) + ": " +
              parsed.error;
      return false;
    }
    for (std::unique_ptr<Test> &t : parsed.tests)
      s.tests.push_back(std::move(t));
  }
  if (o.tests.empty()) {
    error = "no test: give -t TEST or -f TESTFILE";
    return false;
  }
  noneInFiles = s.tests.empty() && anyFile;
  return true;
}

} // namespace

// What was run, for the report: the model file and its format, the
// horizon, the scheme and the noise (the probability of every node, then
// the nodes whose own probability differs, in column order), and the
// fixed nodes and initial values that applied (text: only when there are
// any; JSON: always, as objects).
std::vector<ReportField> runFields(const std::string &path, const ModelRun &m) {
  std::vector<std::pair<std::string, double>> nodes;
  for (std::size_t i = 0; i < m.network.nodes.size(); ++i)
    if (m.settings.noise[i] != m.noise)
      nodes.emplace_back(m.network.nodes[i].name, m.settings.noise[i]);
  const std::string format = engine::formats::formatName(m.format);
  std::string noise = formatNumber(m.noise);
  if (!nodes.empty()) {
    noise += " (";
    for (std::size_t i = 0; i < nodes.size(); ++i)
      noise += (i == 0 ? "" : ", ") + nodes[i].first + " " + formatNumber(nodes[i].second);
    noise += ")";
  }
  return {{"", "Model", path + " (" + format + ")"},
          {"model", "", path},
          {"format", "", format},
          {"steps", "Steps", m.settings.steps},
          {"scheme", "Scheme", schemeName(m.settings.scheme)},
          {"", "Noise", noise},
          {"noise", "", m.noise},
          {"node_noise", "", ReportValue(nodes)},
          {"fixed", m.fixed.empty() ? "" : "Fixed", ReportValue(m.fixed)},
          {"initial", m.initial.empty() ? "" : "Initial", ReportValue(m.initial)}};
}


CLI::App *addCheckCommand(CLI::App &app, CheckOptions &o) {
  CLI::App *c = app.add_subcommand(
      "check", "Estimate or test the probability that a BLTL property holds on a run of the "
               "model, with the statistical tests of smcrun");
  addModelArgument(*c, o.model);
  addPropertyArguments(*c, o.property, o.expression);
  c->add_option_function<std::string>(
       "-t,--test", [&o](const std::string &v) { o.tests.push_back({false, v}); },
       "a test, as a line of a test file: 'SPRT 0.75 100 0.05' (repeatable)")
      ->trigger_on_parse()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  c->add_option_function<std::string>(
       "-f,--test-file", [&o](const std::string &v) { o.tests.push_back({true, v}); },
       "a test file in smcrun's format (repeatable)")
      ->type_name("FILE")
      ->trigger_on_parse()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  addThreadsOption(*c, o.threads);
  addSeedOption(*c, o.seed,
                "seed of the run (default: a fresh seed, given in the report)");
  addMaxSamplesOption(*c, o.maxSamples,
                      "stop after N samples; undecided tests are reported so (exit status 3) (default: no "
       "limit)");
  c->add_flag("--json", o.json, "write JSON Lines (default: text)");
  addOverrides(*c, o.model, "horizon: runs of steps 0..H");
  return c;
}

int check(const CheckOptions &o, const Distribution &d) {
  auto fail = [&d](const std::string &line) {
    if (d.primary) {
      std::fprintf(stderr, "smc: %s\n", line.c_str());
      std::fflush(stderr);
    }
    return statusError;
  };
  // GSL's default handler aborts on a domain or range error; an extreme
  // test parameter must give a NaN (which decides nothing) instead.
  gsl_set_error_handler_off();
  Setup s;
  // The seed first: Lai's coins are seeded from it. The options' ranges
  // are checked by the command line.
  std::uint64_t seed = 0;
  if (o.seed) {
    seed = *o.seed;
  } else if (d.primary) {
    seed = freshSeed();
  }
  s.seed = d.shareSeed(seed);
  s.threads = o.threads ? *o.threads : defaultThreads();
  if (o.maxSamples)
    s.maxSamples = *o.maxSamples;

  std::string error;
  if (!loadRun(o.model, s.model, error))
    return fail(error);
  s.program.emplace(s.model.network, s.model.settings);
  if (!readProperty(o, s, error))
    return fail(error);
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
    return fail(error);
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
  const SamplerResult ran = d.run(config, factory, consumer);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  status.erase();

  int exitStatus = !writeError.empty() || ran.cancelled || (interrupted.load() && !allDecided)
                       ? statusError
                   : !allDecided ? statusUndecided
                                 : statusDecided;
  const double cpu = d.conclude(cpuSeconds() - cpuStart, exitStatus);
  if (!d.primary)
    return exitStatus;
  if (!writeError.empty()) {
    if (!o.json)
      std::cout << std::endl;  // the result line stopped after its counts
    return fail(writeError);
  }
  if (exitStatus == statusError)
    return fail("interrupted after " + std::to_string(n) + " samples");
  for (Test *t : tests)
    if (t->verdict() == Verdict::Undecided)
      writer.undecided(t->result(), n, x);
  for (const Result &r : estimates)
    writer.interval(r);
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
  writer.report(report);
  return exitStatus;
}

} // namespace smc::cli
