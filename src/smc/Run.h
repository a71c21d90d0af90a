// Run: what smc's sampling commands (check, compare) share before and
// around their samples: the stop-signal flag, the processor clock, and the
// property read from a file or -e and built into a monitor over a model's
// columns.
#ifndef SMC_RUN_H
#define SMC_RUN_H

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "Monitor.h"
#include "OrderedSampler.h"

namespace smc::cli {

// Set by SIGINT, SIGTERM and SIGHUP once installSignals() has run; polled
// by the sampler and the runs.
extern std::atomic<bool> interrupted;
void installSignals();

// How the sampling commands draw: threads, an optional sample limit, the
// stop-signal flag as the cancel flag, and adaptive blocks of about 2 ms of
// work (a cell-cycle sample takes well under a microsecond, a sample of a
// long horizon may take seconds).
engine::SamplerConfig samplingConfig(unsigned threads, std::optional<std::uint64_t> maxSamples);

// PROPERTY and -e TEXT, of which a command takes exactly one.
void addPropertyArguments(CLI::App &cmd, std::optional<std::string> &property,
                          std::optional<std::string> &expression);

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

} // namespace smc::cli

#endif
