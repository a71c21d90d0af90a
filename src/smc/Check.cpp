// `smc check` (see Check.h): the command line, the checks of every input
// before the first sample, the consumer that feeds the tests in index
// order, and the closing lines.
#include "Check.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <thread>

#include <CLI/CLI.hpp>
#include <gsl/gsl_errno.h>
#include <nlohmann/json.hpp>

#include "CHB.h"
#include "Diag.h"
#include "FastRandom.h"
#include "Frontend.h"
#include "Limits.h"
#include "Monitor.h"
#include "Parser.h"
#include "Progress.h"
#include "ReadFile.h"
#include "Registry.h"
#include "Sample.h"
#include "Writer.h"

namespace smc::cli {

using namespace smc::engine;

namespace {

// Set by SIGINT, SIGTERM and SIGHUP; polled by the sampler and the runs.
std::atomic<bool> interrupted{false};

extern "C" void onSignal(int) { interrupted.store(true); }

void installSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // A second signal of the same kind ends the process at once.
  action.sa_flags = SA_RESETHAND;
  for (int s : {SIGINT, SIGTERM, SIGHUP})
    sigaction(s, &action, nullptr);
}

double cpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string quoted(const std::string &s) { return "'" + s + "'"; }

// A decimal whole number from lo to hi (ASCII digits only).
bool parseCount(const std::string &text, std::uint64_t lo, std::uint64_t hi, std::uint64_t &value) {
  if (text.empty() || text.size() > 20)
    return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (v > (hi - d) / 10)
      return false;
    v = v * 10 + d;
  }
  if (v < lo)
    return false;
  value = v;
  return true;
}

// The largest seed: seeds are written in the JSON report as signed 64-bit
// numbers.
constexpr std::uint64_t maxSeed = 9223372036854775807ull;

// One line about a place in a property text: "FILE:LINE:COL: message".
std::string placed(const std::string &file, const bltl::Diag &d) {
  std::string out = file;
  if (d.line > 0) {
    out += ":" + std::to_string(d.line);
    if (d.col > 0)
      out += ":" + std::to_string(d.col);
  }
  return out + ": " + d.message;
}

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
  std::string file, text;
  if (o.expression && o.property) {
    error = "give the property either as a file or with -e, not both";
    return false;
  }
  if (o.expression) {
    file = "-e";
    text = *o.expression;
  } else if (o.property) {
    file = *o.property;
    int err = 0;
    switch (readWholeFile(file, text, bltl::maxInputBytes, &err)) {
    case ReadStatus::CannotOpen:
      error = file + ": cannot open: " + std::strerror(err);
      return false;
    case ReadStatus::CannotRead:
      error = file + ": cannot read: " + std::strerror(err);
      return false;
    case ReadStatus::TooLarge:
      error = file + ": the file is larger than the limit of " + bltl::sizeText(bltl::maxInputBytes);
      return false;
    case ReadStatus::Ok:
      break;
    }
  } else {
    error = "no property: give a PROPERTY file or -e TEXT";
    return false;
  }
  bltl::ParseResult parsed = bltl::parseProperty(text);
  if (!parsed.diags.empty()) {
    error = placed(file, parsed.diags.front());
    return false;
  }
  bltl::MonitorBuild built = bltl::Monitor::build(parsed.formula, s.program->names(), text);
  if (!built.monitor) {
    error = placed(file, built.error);
    return false;
  }
  s.monitor = std::move(built.monitor);
  s.horizon = bltl::horizon(parsed.formula);
  return true;
}

// The tests of every -t and -f, in command-line order, each source parsed
// with the seed programs' parser. Lai's coin is seeded from the run's seed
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
      std::string text;
      switch (readWholeFile(source.text, text, readLimit)) {
      case ReadStatus::CannotOpen:
        error = "Error: cannot open testfile: " + source.text;
        return false;
      case ReadStatus::CannotRead:
        error = "Error: cannot read testfile: " + source.text;
        return false;
      case ReadStatus::TooLarge:
        error = "Error: testfile too large: " + source.text;
        return false;
      case ReadStatus::Ok:
        break;
      }
      lines = splitLines(text);
      where = source.text;
    } else {
      if (classifyLine(source.text) != LineKind::Candidate) {
        error = "-t " + quoted(source.text) + ": no test in the text";
        return false;
      }
      lines = {source.text};
      where = "-t";
    }
    ParsedTests parsed = parseTests(lines, coinSeed);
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

// The sample count at which the slowest undecided test of known size (CHB)
// decides, for the status line's time left.
std::optional<std::uint64_t> samplesNeeded(const std::vector<Test *> &undecided) {
  std::optional<std::uint64_t> needed;
  for (const Test *t : undecided)
    if (t->verdict() == Verdict::Undecided)
      if (const CHB *chb = dynamic_cast<const CHB *>(t))
        if (!needed || chb->N > *needed)
          needed = chb->N;
  return needed;
}

std::string seconds(double s) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f s", s);
  return text;
}

void writeUndecided(bool json, const Result &r, std::uint64_t n, std::uint64_t x) {
  if (!json) {
    std::cout << r.label << ": undecided, successes = " << x << ", samples = " << n << std::endl;
    return;
  }
  nlohmann::ordered_json record;
  record["record"] = "decision";
  record["label"] = r.label;
  record["keyword"] = r.keyword;
  nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
  for (const Param &p : r.parameters.all())
    parameters[p.name] = p.value;
  record["parameters"] = parameters;
  record["verdict"] = "undecided";
  record["successes"] = x;
  record["samples"] = n;
  std::cout << record.dump() << std::endl;
}

} // namespace

CLI::App *addCheckCommand(CLI::App &app, CheckOptions &o) {
  CLI::App *c = app.add_subcommand(
      "check", "Estimate or test the probability that a BLTL property holds on a run of the "
               "model, with the statistical tests of smcrun");
  auto text = [c](const std::string &name, std::optional<std::string> &into,
                  const std::string &help) {
    return c->add_option_function<std::string>(
        name, [&into](const std::string &v) { into = v; }, help);
  };
  c->add_option("MODEL", o.model.path, "the model file (.bn)")->required();
  text("PROPERTY", o.property, "the property file (BLTL, as bltlcheck reads it)");
  text("-e,--expression", o.expression, "the property as TEXT, instead of a file");
  c->add_option_function<std::string>(
       "-t,--test", [&o](const std::string &v) { o.tests.push_back({false, v}); },
       "a test, as a line of a test file: 'SPRT 0.75 100 0.05' (repeatable)")
      ->trigger_on_parse()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  c->add_option_function<std::string>(
       "-f,--test-file", [&o](const std::string &v) { o.tests.push_back({true, v}); },
       "a test file in smcrun's format (repeatable)")
      ->trigger_on_parse()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  text("--threads", o.threads, "sampling threads (default: every core)");
  text("--seed", o.seed,
       "seed of the run, 0 to 2^63-1; without it a fresh seed is drawn and reported");
  text("--max-samples", o.maxSamples,
       "stop after N samples; undecided tests are reported so (exit status 3)");
  c->add_flag("--json", o.json, "write JSON Lines instead of text");
  text("--steps", o.model.steps, "horizon: runs of steps 0..H (overrides @steps)");
  text("--scheme", o.model.scheme, "update scheme: sync, async or single (overrides @scheme)");
  text("--noise", o.model.noise, "flip probability of every node per step (overrides every @noise)");
  return c;
}

Distribution localDistribution() {
  Distribution d;
  d.shareSeed = [](std::uint64_t seed) { return seed; };
  d.run = runSampler;
  d.conclude = [](double cpu, int &) { return cpu; };
  return d;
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
  // The seed first: Lai's coins are seeded from it.
  std::uint64_t seed = 0;
  if (o.seed) {
    if (!parseCount(*o.seed, 0, maxSeed, seed))
      return fail("bad seed " + quoted(*o.seed) +
                  ": expected a decimal integer from 0 to 9223372036854775807");
  } else if (d.primary) {
    std::random_device device;
    seed = ((std::uint64_t{device()} << 32) | device()) & maxSeed;
  }
  s.seed = d.shareSeed(seed);
  if (o.threads) {
    std::uint64_t t;
    if (!parseCount(*o.threads, 1, 4096, t))
      return fail("--threads takes a whole number from 1 to 4096, not " + quoted(*o.threads));
    s.threads = static_cast<unsigned>(t);
  } else {
    s.threads = std::max(1u, std::thread::hardware_concurrency());
  }
  if (o.maxSamples && !parseCount(*o.maxSamples, 1, maxSeed, s.maxSamples))
    return fail("--max-samples takes a whole number from 1 to 9223372036854775807, not " +
                quoted(*o.maxSamples));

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
  if (noneInFiles) {
    if (d.primary)
      std::cout << "No test requested - exiting ..." << std::endl;
    return statusDecided;
  }

  // Sampling.
  installSignals();
  std::vector<Test *> tests;
  for (auto &t : s.tests)
    tests.push_back(t.get());
  TextWriter text(std::cout);
  JsonLinesWriter json(std::cout);
  ResultWriter &writer = o.json ? static_cast<ResultWriter &>(json) : text;
  Progress progress(d.primary && isatty(STDERR_FILENO) == 1);
  std::vector<Result> estimates;  // decided estimators, in decision order
  std::uint64_t n = 0, x = 0;
  std::size_t undecided = tests.size();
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
      for (Test *t : tests) {
        if (t->verdict() != Verdict::Undecided || t->update(n, x) == Verdict::Undecided)
          continue;
        progress.erase();
        const Result r = t->result();
        writeError = writer.decision(r);
        if (!writeError.empty())
          return false;
        if (r.family == Family::Estimation)
          estimates.push_back(r);
        --undecided;
      }
      if (undecided == 0)
        return false;
    }
    progress.show(n, x, [&] { return samplesNeeded(tests); });
    return true;
  };
  SamplerConfig config;
  config.threads = s.threads;
  config.maxSamples = s.maxSamples;
  config.cancel = &interrupted;
  // Blocks of about 2 ms of work: a cell-cycle sample takes well under a
  // microsecond, a sample of a long horizon may take seconds.
  config.adaptive = true;
  config.block = 1u << 16;
  const SamplerResult ran = d.run(config, factory, consumer);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  progress.erase();

  int status = !writeError.empty() || ran.cancelled || (interrupted.load() && undecided > 0)
                   ? statusError
               : undecided > 0 ? statusUndecided
                               : statusDecided;
  const double cpu = d.conclude(cpuSeconds() - cpuStart, status);
  if (!d.primary)
    return status;
  if (!writeError.empty()) {
    if (!o.json)
      std::cout << std::endl;  // the result line stopped after its counts
    return fail(writeError);
  }
  if (status == statusError)
    return fail("interrupted after " + std::to_string(n) + " samples");
  for (Test *t : tests)
    if (t->verdict() == Verdict::Undecided)
      writeUndecided(o.json, t->result(), n, x);
  if (o.json) {
    SessionReport report;
    report.samples = n;
    report.successes = x;
    report.cpuSeconds = cpu;
    report.wallSeconds = static_cast<long long>(wall);
    report.extra = {{"seed", "", static_cast<long long>(s.seed)},
                    {"processes", "", static_cast<long long>(d.processes)},
                    {"threads", "", static_cast<long long>(s.threads)},
                    {"wall_milliseconds", "", static_cast<long long>(wall * 1000)}};
    json.report(report);
    return status;
  }
  for (const Result &r : estimates)
    if (r.interval)
      std::cout << r.label << ": interval = [" << formatNumber(r.interval->lower) << ", "
                << formatNumber(r.interval->upper) << "], " << r.guarantee << std::endl;
  std::cout << "Samples: " << n << "\nSuccesses: " << x << "\nSeed: " << s.seed << "\n";
  if (d.processes > 1)
    std::cout << "Processes: " << d.processes << "\nThreads per process: " << s.threads << "\n";
  else
    std::cout << "Threads: " << s.threads << "\n";
  std::cout << "CPU time: " << seconds(cpu) << "\nWall time: " << seconds(wall) << std::endl;
  return status;
}

} // namespace smc::cli
