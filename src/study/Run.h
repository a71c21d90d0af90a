// Run: what smc's sampling commands (check, compare) share before and
// around their samples: the stop-signal flag, the processor clock, the
// property read from a file or -e and built into a monitor over a model's
// columns, and the tests of -t lines and -f files (check, sweep).
#ifndef SMC_RUN_H
#define SMC_RUN_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Monitor.h"
#include "OrderedSampler.h"
#include "Test.h"

namespace smc::cli {

// Set by SIGINT, SIGTERM and SIGHUP once installSignals() has run; polled
// by the sampler and the runs.
extern std::atomic<bool> interrupted;
void installSignals();
// handler for SIGINT, SIGTERM and SIGHUP, reset to the default action as
// it is entered: a second signal of the same kind (or a raise from inside
// it) ends the process at once.
void installStopHandler(void (*handler)(int));

// How the sampling commands draw: threads, an optional sample limit, the
// stop-signal flag as the cancel flag, and adaptive blocks of about 2 ms of
// work (a cell-cycle sample takes well under a microsecond, a sample of a
// long horizon may take seconds).
engine::SamplerConfig samplingConfig(unsigned threads, std::optional<std::uint64_t> maxSamples);

// The processor time of the process, in seconds.
double cpuSeconds();

// The property text and where it came from (its file, or "-e").
struct PropertySource {
  std::string file, text;
};

// Reads the property of a PROPERTY file or an -e TEXT (exactly one of
// them); false with the error line when it cannot.
bool readPropertySource(const std::optional<std::string> &property,
                        const std::optional<std::string> &expression, PropertySource &source,
                        std::string &error);

// Parses the property and builds its monitor over columns (a model's node
// names); false with the error line ("FILE:LINE:COL: message"). horizon,
// when given, receives the last step the property looks at.
bool buildMonitor(const PropertySource &source, const std::vector<std::string> &columns,
                  std::optional<bltl::Monitor> &monitor, std::string &error,
                  std::int64_t *horizon = nullptr);

// Where a command's tests come from, in command-line order: a -t text or a
// -f file.
struct TestSource {
  bool file;
  std::string text;
};

// One test line and where it came from: "-t", or "FILE:LINE" (1-based).
struct TestLine {
  std::string text, where;
};

// Appends the test lines of one source: the -t text, or the lines of the
// file that hold a test (blank and comment lines left out). False with the
// error line when the file cannot be read ("cannot open testfile:
// ...") or the -t text holds no test.
bool appendTestLines(const TestSource &source, std::vector<TestLine> &lines, std::string &error);

// The seeds of Lai's coins in one set of tests: the run's seed mixed with
// the number of coins seeded before (each call of the source is the next).
SeedSource coinSeeds(std::uint64_t seed);

// Builds the tests of the lines in order with smc's parser (a number that
// cannot be read is named); seed goes to every test that has a generator.
// False with the error line ("WHERE: " and the parser's message) at the
// first refused line; the tests built before it are kept.
bool buildTests(const std::vector<TestLine> &lines, const SeedSource &seed,
                std::vector<std::unique_ptr<Test>> &tests, std::string &error);

} // namespace smc::cli

#endif
