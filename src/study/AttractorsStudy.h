// The attractors study: the attractors of a network's noise-free dynamics
// from given start states, by the exact search of its scheme (symbolic, on
// BDDs, beyond its exact size), the steady states by SAT, or sampled runs (their fractions with
// Clopper-Pearson intervals), into a listing; nothing printed. smc attractors (and smc_mpi's) is
// its front end, which writes the listing as a table or as JSON Lines.
#ifndef SMC_ATTRACTORSSTUDY_H
#define SMC_ATTRACTORSSTUDY_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Distribution.h"
#include "Model.h"
#include "Network.h"

namespace smc::cli {

// The confidence of the intervals of sampled fractions.
constexpr double attractorConfidence = 0.95;

// What to compute, every option decided.
struct AttractorRequest {
  engine::Scheme scheme = engine::Scheme::Sync;
  bool steady = false;
  bool trapSpaces = false; // the minimal trap spaces instead of the attractors
  // Every attractor's states listed (the symbolic search: up to maxStates
  // states each); else one of more than listedStates states is given by
  // its size and its constant and oscillating nodes.
  bool allStates = false;
  std::uint64_t samples = 0; // 0: exact (or steady states beyond the exact size)
  std::uint64_t seed = 0;
  std::uint64_t maxStates = 100000;
  std::uint64_t bddNodes = 0; // the symbolic search's node table (0: its default)
  unsigned threads = 1;
  std::string source; // the model's path, for the header
  // The conditions that applied, as the report of smc check lists them.
  std::vector<Condition> fixed, initial;
  // Where the sampled runs are drawn (null: this process's threads). Under
  // MPI every process calls report() with its own distribution; the runs
  // are dealt out round-robin and the counts gathered on the primary one.
  const Distribution *distribution = nullptr;
};

// One attractor as it is written.
struct AttractorRow {
  std::string kind;
  std::vector<std::string> states; // 0/1 per node, model order
  std::optional<std::uint64_t> basin;
  std::optional<std::uint64_t> reached; // sampled: runs that reached it
  // symbolic: its size and pattern (0/1 constant, * oscillating per node);
  // states then only when it is small. A trap space: its size and pattern
  // (0/1 fixed, * free), no states.
  std::optional<double> size;
  std::string pattern;
};

// The states of attractors up to this size are listed; a larger one is
// shown by its size and its constant and oscillating nodes (unless every
// state is asked for).
constexpr std::uint64_t listedStates = 16;

struct AttractorListing {
  std::string method; // exact, steady, samples, symbolic, trap-spaces
  double symbolicStarts = 0;
  std::vector<AttractorRow> rows;
  std::uint64_t starts = 0; // exact: start states; samples: runs
  std::uint64_t unsettled = 0;
  bool complete = true;
  std::vector<std::string> caveats; // said in the header
  std::vector<std::string> notes;   // said apart, on standard error
};

// The attractors of net from the start states start (one Init per node)
// into listing. False with the one line of a failure. Under MPI every
// process calls it with its own distribution in the request: the sampled
// runs are dealt out and the listing is the primary process's.
bool findAttractors(const engine::Network &net, const std::vector<engine::Init> &start,
                    const AttractorRequest &request, AttractorListing &listing, std::string &error);

} // namespace smc::cli

#endif
