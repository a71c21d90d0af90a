// Run (see Run.h): signals, the processor clock and the property, for
// smc check and smc compare.
#include "Run.h"

#include <signal.h>
#include <time.h>

#include <cstring>

#include "Diag.h"
#include "FastRandom.h"
#include "Limits.h"
#include "Parser.h"
#include "ReadFile.h"
#include "TestFile.h"

namespace smc::cli {

// Prepares what a sampling command needs before its first sample and lets a signal stop it. The
// handler sets this flag, and samplingConfig passes its address to the sampler as the cancel flag.
// readPropertySource fills the source that buildMonitor parses, and appendTestLines collects the
// lines that buildTests turns into tests, with seeds from a source such as coinSeeds makes. The
// functions that can fail return false and leave one line in error.
std::atomic<bool> interrupted{false};

namespace {

// Does no more than store the flag, because little else is allowed inside a signal handler; the
// work of stopping is left to the code that polls it.
extern "C" void onSignal(int) { interrupted.store(true); }

// One line about a place in a property text: "FILE:LINE:COL: message".
std::string placed(const std::string &file, const bltl::Diag &d) {
  std::string out = file;
  // A diagnostic without a line gives "FILE: message"; its column is then dropped too, as it would
  // mean nothing alone.
  if (d.line > 0) {
    out += ":" + std::to_string(d.line);
    if (d.col > 0)
      out += ":" + std::to_string(d.col);
  }
  return out + ": " + d.message;
}

} // namespace

void installStopHandler(void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // SA_RESTART is not set, so a blocking system call that the signal interrupts may fail with
  // EINTR instead of resuming.
  action.sa_flags = SA_RESETHAND;
  for (int s : {SIGINT, SIGTERM, SIGHUP})
    sigaction(s, &action, nullptr);
}

void installSignals() { installStopHandler(onSignal); }

double cpuSeconds() {
  timespec t;
  // This clock adds up the time of all threads: four threads busy for one second give about 4, not
  // 1.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool readPropertySource(const std::optional<std::string> &property,
                        const std::optional<std::string> &expression, PropertySource &source,
                        std::string &error) {
  if (expression && property) {
    error = "give the property either as a file or with -e, not both";
    return false;
  }
  if (expression) {
    source.file = "-e";
    source.text = *expression;
    return true;
  }
  if (!property) {
    error = "no property: give a PROPERTY file or -e TEXT";
    return false;
  }
  // file is a reference to source.file, which is set before the read and so names the file even
  // when reading fails.
  const std::string &file = source.file = *property;
  int err = 0;
  switch (readWholeFile(file, source.text, bltl::maxInputBytes, &err)) {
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
  return true;
}

bool buildMonitor(const PropertySource &source, const std::vector<std::string> &columns,
                  std::optional<bltl::Monitor> &monitor, std::string &error,
                  std::int64_t *horizon) {
  bltl::ParseResult parsed = bltl::parseProperty(source.text);
  if (!parsed.diags.empty()) {
    // Only the first diagnostic is reported, to keep the error to one line.
    error = placed(source.file, parsed.diags.front());
    return false;
  }
  bltl::MonitorBuild built = bltl::Monitor::build(parsed.formula, columns, source.text);
  if (!built.monitor) {
    error = placed(source.file, built.error);
    return false;
  }
  // Reached only after both the parse and the build succeeded, so a refused property leaves
  // monitor and *horizon as they were.
  monitor = std::move(built.monitor);
  if (horizon)
    *horizon = bltl::horizon(parsed.formula);
  return true;
}

engine::SamplerConfig samplingConfig(unsigned threads, std::optional<std::uint64_t> maxSamples) {
  engine::SamplerConfig config;
  config.threads = threads;
  // Without a limit from the caller, the default of SamplerConfig stays in force.
  if (maxSamples)
    config.maxSamples = *maxSamples;
  config.cancel = &interrupted;
  config.adaptive = true;
  config.block = 1u << 16;
  return config;
}

SeedSource coinSeeds(std::uint64_t seed) {
  // The counter is shared, so copies of the returned function continue one sequence instead of
  // each starting again at 0. It is not atomic: calls must not overlap.
  auto coins = std::make_shared<std::uint64_t>(0);
  return [coins, seed]() {
    // The first coin adds 0 to the mixed seed, the second adds 1, and so on. Mixing the seed
    // before the addition matters: with a plain seed + count, the second coin of seed 5 would
    // equal the first coin of seed 6.
    return static_cast<unsigned long>(engine::mix64(engine::mix64(seed ^ 0x4c6169u) + (*coins)++));
  };
}

bool appendTestLines(const TestSource &source, std::vector<TestLine> &lines, std::string &error) {
  if (!source.file) {
    // text has two meanings: the test itself when file is false, the path of the test file when it
    // is true.
    if (classifyLine(source.text) != LineKind::Candidate) {
      error = "-t '" + source.text + "': no test in the text";
      return false;
    }
    lines.push_back({source.text, "-t"});
    return true;
  }
  std::vector<std::string> text;
  if (!readTestFile(source.text, text, error)) {
    // The driver programs' "Error: " prefix; smc's lines start with "smc: " alone.
    if (error.rfind("Error: ", 0) == 0)
      error.erase(0, 7);
    return false;
  }
  // i also counts the lines that are skipped, so a test after two comment lines is reported as
  // FILE:3.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (classifyLine(text[i]) == LineKind::Candidate)
      lines.push_back({text[i], source.text + ":" + std::to_string(i + 1)});
  return true;
}

bool buildTests(const std::vector<TestLine> &lines, const SeedSource &seed,
                std::vector<std::unique_ptr<Test>> &tests, std::string &error) {
  for (const TestLine &line : lines) {
    ParsedTests parsed = parseTests({line.text}, seed, Unread::Named);
    // One line can give several tests. They are moved out before the error is looked at, so those
    // parsed ahead of a refusal on the same line are kept too.
    for (std::unique_ptr<Test> &t : parsed.tests)
      tests.push_back(std::move(t));
    if (!parsed.error.empty()) {
      error = line.where + ": " + parsed.error;
      return false;
    }
  }
  return true;
}

} // namespace smc::cli
