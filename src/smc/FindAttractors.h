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
  bool json = false, steady = false;
};

// Declares the subcommand `attractors` and its options on app.
CLI::App *addAttractors(CLI::App &app, AttractorsOptions &options);

// Runs the command; returns the exit status (0, or 1 after one error line
// on standard error).
int attractors(const AttractorsOptions &options, const Distribution &distribution);

// What to compute, every option decided.
struct AttractorRequest {
  engine::Scheme scheme = engine::Scheme::Sync;
  bool json = false, steady = false;
  std::uint64_t samples = 0; // 0: exact (or steady states beyond the exact size)
  std::uint64_t seed = 0;
  std::uint64_t maxStates = 100000;
  std::uint64_t bddNodes = 0; // the symbolic search's node table (0: its default)
  unsigned threads = 1;
  std::string source; // the model's path, for the header
  // The conditions that applied, as the report of smc check lists them.
  std::vector<std::pair<std::string, std::string>> fixed, initial;
  // Where the sampled runs are drawn (null: this process's threads). Under
  // MPI every process calls report() with its own distribution; the runs
  // are dealt out round-robin and the counts gathered on the primary one.
  const Distribution *distribution = nullptr;
};

// The attractors of net from the start states start (one Init per node)
// written to out; notes go to note. Returns the exit status; error holds
// the one line of a failure.
int report(const engine::Network &net, const std::vector<engine::Init> &start,
           const AttractorRequest &request, std::ostream &out, std::ostream &note,
           std::string &error);

} // namespace smc::cli

#endif
