// `smc sweep`: one property and its tests checked on a row of variants of a
// model (a noise rate, one node's noise rate, the horizon, or one knock-out
// or over-expression per row), every row on the same samples (seed, i), so
// that rows differ only where the parameter matters (common random numbers).
// A knock-out or over-expression row also gives its difference from the
// unmodified model (row 0) with the anytime-valid interval of smc compare.
#ifndef SMC_SWEEP_H
#define SMC_SWEEP_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Distribution.h"
#include "Model.h"
#include "Run.h"

namespace CLI {
class App;
}

namespace smc::cli {

struct SweepOptions {
  ModelOptions model;
  std::optional<std::string> property, expression;
  std::vector<TestSource> tests;           // the -t lines and -f files, in order
  std::string vary;                        // "PARAMETER=VALUES"
  std::optional<std::string> output;       // -o FILE
  std::optional<std::string> svg;          // --svg FILE
  std::optional<unsigned> threads;         // 1 to maxThreads
  std::optional<std::uint64_t> seed;       // 0 to maxSeed
  std::optional<std::uint64_t> maxSamples; // 1 to maxSeed
  double differenceConfidence = 0.95;      // of the B - A intervals
  bool json = false;
  bool simultaneous = false;
};

// Declares the subcommand `sweep` and its options on app.
CLI::App *addSweepCommand(CLI::App &app, SweepOptions &options);

// The values of a --vary text, as parsed: exposed for the unit tests.
struct Vary {
  enum class Kind { Noise, NodeNoise, Steps, Knockout, Overexpress } kind = Kind::Noise;
  std::string node;               // NodeNoise: the node
  std::vector<double> numbers;    // Noise, NodeNoise, Steps
  std::vector<std::string> names; // Knockout, Overexpress ("*": every node)
  bool logSpaced = false;
};
// Parses "PARAMETER=VALUES"; false with the error line.
bool parseVary(const std::string &text, Vary &vary, std::string &error);

// Runs the command; returns the exit status (0, 1 error, 3 a row undecided).
int sweep(const SweepOptions &options, const Distribution &distribution);

} // namespace smc::cli

#endif
