// `smc simulate`: one run of a model, written as a trace (and drawn as
// SVG). The command line checks the form of each option (CLI11); the
// checks that need the model or several options at once are here.
#ifndef SMC_SIMULATE_H
#define SMC_SIMULATE_H

#include <optional>
#include <string>

#include "Model.h"

namespace CLI {
class App;
}

namespace smc::cli {

struct SimulateOptions {
  ModelOptions model;
  // Decimal digits (checked): the seed of any size, the sample index.
  std::optional<std::string> seed, sample;
  std::optional<std::string> output, svg;
};

// Declares the subcommand `simulate` and its options on app.
CLI::App *addSimulateCommand(CLI::App &app, SimulateOptions &options);

// Runs the command; returns the exit status (0, or 1 after one error line
// on standard error).
int simulate(const SimulateOptions &options);

} // namespace smc::cli

#endif
