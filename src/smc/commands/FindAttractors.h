// `smc attractors`: the attractors of a model's noise-free dynamics and
// how many start states lead to each. Exact under every scheme up to its
// documented size (sync: basins by walking the whole space; single and
// async: terminal strongly connected components), symbolically on BDDs
// beyond (attractors without basins), steady states by SAT for any size,
// and sampled runs. The command line checks each
// option's form and range; the checks that need the model are here. The network and its
// start states reach the analysis from outside (report()), so that
// options which change either plug in before it.
#ifndef SMC_FINDATTRACTORS_H
#define SMC_FINDATTRACTORS_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "AttractorsStudy.h"
#include "Distribution.h"
#include "Model.h"
#include "Network.h"

namespace CLI {
class App;
}

namespace smc::cli {

struct AttractorsOptions {
  ModelOptions model; // the path and --init/--fix; no run settings
  std::optional<engine::Scheme> scheme;
  std::optional<std::uint64_t> maxStates, samples, seed; // checked by the command line
  std::optional<std::uint64_t> bddNodes;
  std::optional<unsigned> threads;
  std::optional<std::string> svg; // --svg FILE
  bool json = false, steady = false, trapSpaces = false, states = false;
};

// Declares the subcommand `attractors` and its options on app.
CLI::App *addAttractors(CLI::App &app, AttractorsOptions &options);

// The command's request from its options: the checks of the options
// against each other, the model read with its conditions, the scheme (the
// option's, else the model's, else sync) and the start states (a fixed node
// at its value). False with the first failure's one error line. The front
// ends (this command, the Python module) share it, so they check alike.
bool attractorsRequest(const AttractorsOptions &options, const Distribution &distribution,
                       AttractorRequest &request, engine::Network &net,
                       std::vector<engine::Init> &start, std::string &error);

// Runs the command; returns the exit status (0, or 1 after one error line
// on standard error).
int attractors(const AttractorsOptions &options, const Distribution &distribution);

} // namespace smc::cli

#endif
