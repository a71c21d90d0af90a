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

#include "Monitor.h"

namespace smc::cli {

// Set by SIGINT, SIGTERM and SIGHUP once installSignals() has run; polled
// by the sampler and the runs.
extern std::atomic<bool> interrupted;
void installSignals();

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
