// `smc sweep`: the command line of the sweep study (SweepStudy.h): one
// property and its tests over rows of variants of a model, written as a
// CSV or JSON Lines table and, on request, an SVG picture.
#ifndef SMC_SWEEP_H
#define SMC_SWEEP_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Distribution.h"
#include "SweepStudy.h"

namespace CLI {
class App;
}

namespace smc::cli {

// The study's request and what the command line adds: the outputs.
struct SweepOptions {
  SweepRequest request;
  std::optional<std::string> output; // -o FILE
  std::optional<std::string> svg;    // --svg FILE
  bool json = false;
};

// Declares the subcommand `sweep` and its options on app.
CLI::App *addSweepCommand(CLI::App &app, SweepOptions &options);

// Runs the command; returns the exit status (0, 1 error, 3 a row undecided).
int sweep(const SweepOptions &options, const Distribution &distribution);

} // namespace smc::cli

#endif
