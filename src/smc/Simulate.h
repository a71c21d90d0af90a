// `smc simulate`: one run of a model, written as a trace (and drawn as
// SVG). The command line hands over the options as given; every check and
// message is here.
#ifndef SMC_SIMULATE_H
#define SMC_SIMULATE_H

#include <optional>
#include <string>

namespace smc::cli {

struct SimulateOptions {
  std::string model;
  std::optional<std::string> seed, steps, scheme, noise, sample;
  std::optional<std::string> output, svg;
};

// Runs the command; returns the exit status (0, or 1 after one error line
// on standard error).
int simulate(const SimulateOptions &options);

} // namespace smc::cli

#endif
