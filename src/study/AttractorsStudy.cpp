// The attractors study (see AttractorsStudy.h): the method chosen (exact,
// steady states by SAT, or samples) and the attractors listed. Under
// smc_mpi the exact searches and the steady states run on the primary
// process alone; the sampled runs are dealt out round-robin over the
// processes (run i to process i mod P), so that every process's share is
// a like sample of the runs' lengths, and the counts are gathered and
// merged on the primary process.
#include "AttractorsStudy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "BnReader.h"
#include "Resources.h"
#include "SampledAttractors.h"
#include "StateSpace.h"
#include "SteadyStates.h"
#include "SymbolicAttractors.h"
#include "SyncAttractors.h"
#include "TerminalSccs.h"
#include "TrapSpaces.h"

namespace smc::cli {

namespace analysis = smc::engine::analysis;
using engine::Scheme;

namespace {

// The memory below which no run of the counts could fit: a sampled run's
// outcome (its attractor's code and a flag), a state of an exploration
// (its index entry, visit number, stacks: 64 bytes at the least), and a
// steady state listed per moving node (its blocking clause and its row).
constexpr std::uint64_t bytesPerRun = 9, bytesPerExplored = 64, bytesPerSteadyNode = 8;

// The error line of a count option whose items (on each of `copies`
// threads), at least bytes each, need more memory than this process may
// use; nothing when they fit.
std::optional<std::string> tooLarge(const std::string &option, std::uint64_t value,
                                    std::uint64_t items, std::uint64_t bytes, std::uint64_t copies,
                                    const std::string &what, const std::string &unit) {
  // The limit is found by dividing the memory, not by multiplying items by bytes, because that
  // product could wrap around in 64 bits and seem to fit. Both bytes and copies must be non-zero.
  // With 900 bytes of memory, 9 bytes an item and 2 copies, most is 50, and 51 items are refused.
  const std::uint64_t memory = usableMemory();
  const std::uint64_t most = memory / bytes / copies;
  if (items <= most)
    return std::nullopt;
  // The total for the message is computed in double because it may exceed 64 bits; only the text
  // depends on it, so rounding does no harm.
  const double need =
      static_cast<double>(items) * static_cast<double>(bytes) * static_cast<double>(copies);
  return option + " " + std::to_string(value) + ": " + what + ", " + std::to_string(bytes) +
         " bytes each at the least" +
         (copies > 1 ? ", on each of " + std::to_string(copies) + " threads" : "") + ": " +
         memoryText(need) + " in all, more than the " + memoryText(static_cast<double>(memory)) +
         " this process may use (at most " + std::to_string(most) + " " + unit + ")";
}

// A sampled result as words, for the gather of smc_mpi: the unsettled
// runs, then per attractor its runs, its size and its states.
std::vector<std::uint64_t> toWords(const analysis::SampleResult &s) {
  // The size written before each attractor's states is what lets fromWords find where the next
  // attractor begins. Two unsettled runs and one attractor reached 5 times with states 3 and 4
  // become 2, 5, 2, 3, 4. Any change of this layout has to be made in both functions.
  std::vector<std::uint64_t> w{s.unsettled};
  for (const auto &a : s.attractors) {
    w.push_back(a.reached);
    w.push_back(a.states.size());
    w.insert(w.end(), a.states.begin(), a.states.end());
  }
  return w;
}

// Reads back the layout of toWords. An empty vector gives a result with no attractors, and the
// loop needs at least two words, a count and a size, to start another attractor.
analysis::SampleResult fromWords(const std::vector<std::uint64_t> &w) {
  analysis::SampleResult s;
  std::size_t at = 0;
  if (at < w.size())
    s.unsettled = w[at++];
  while (at + 2 <= w.size()) {
    analysis::SampledAttractor a;
    a.reached = w[at++];
    const std::size_t size = static_cast<std::size_t>(w[at++]);
    // Capping the end at the vector's length keeps the copy from reading past the words when a
    // stated size is larger than what is left.
    const std::size_t end = std::min(w.size(), at + size);
    a.states.assign(w.begin() + static_cast<long>(at), w.begin() + static_cast<long>(end));
    at = end;
    s.attractors.push_back(std::move(a));
  }
  return s;
}

// Only a size of 1 is told apart from the rest, so a caller that knows an attractor is larger may
// pass any other number. Under a deterministic scheme each state has one successor, so a larger
// attractor is a cycle.
std::string kindOf(Scheme s, std::size_t size) {
  if (size == 1)
    return "steady";
  return engine::schemeRow(s).deterministic ? "cycle" : "complex";
}

std::string stateText(const std::vector<std::uint8_t> &s) {
  std::string t;
  for (std::uint8_t v : s)
    t += v ? '1' : '0';
  return t;
}

} // namespace

// Checks the memory the count options could need, then runs exactly one method and turns its
// attractors into rows. The order of the branches is the precedence: trap spaces first, then
// symbolic, steady, samples, exact sync, and the exact search for the other schemes. On false,
// error holds the message and the listing may already be partly filled, so it should not be used.
bool findAttractors(const engine::Network &net, const std::vector<engine::Init> &start,
                    const AttractorRequest &r, AttractorListing &l, std::string &error) {
  if (net.settings.noise || !net.settings.nodeNoise.empty())
    l.notes.push_back(
        "the model's noise is ignored: attractors are those of the noise-free dynamics");
  analysis::StateSpace space(net, start);
  const std::size_t moving = space.moving().size();
  const unsigned exactLimit = analysis::maxExactMoving(r.scheme);
  bool steady = r.steady;
  // States a search can meet: no more than the space holds.
  const std::uint64_t spaceSize = moving >= 64 ? ~std::uint64_t{0} : std::uint64_t{1} << moving;
  // Taking the smaller value keeps a generous --max-states from being refused on a small network:
  // with 10 moving nodes a limit of 1000000 counts as 1024 states. The space size is set to the
  // largest 64-bit value from 64 moving nodes on, because a shift by 64 or more is undefined.
  const std::uint64_t reachable = std::min(r.maxStates, spaceSize);
  if (r.samples > 0) {
    const std::uint64_t processes = r.distribution ? std::max(1u, r.distribution->processes) : 1;
    // Rounded up, so that the check covers the process with the most runs: 10 samples over 4
    // processes give a share of 3.
    const std::uint64_t share = r.samples / processes + (r.samples % processes ? 1 : 0);
    // No more threads are counted than there are runs to give them, and at least one. Each may
    // hold an exploration of its own, so the team multiplies the memory in the --max-states check
    // but not in the --samples check.
    const std::uint64_t team =
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(r.threads, share));
    if (auto e =
            tooLarge("--samples", r.samples, share, bytesPerRun, 1, "the runs' outcomes", "runs")) {
      error = *e;
      return false;
    }
    if (auto e = tooLarge("--max-states", r.maxStates, reachable, bytesPerExplored, team,
                          "the states a run's exploration may hold", "states")) {
      error = *e;
      return false;
    }
  } else if (r.steady) {
    // A listed steady state costs memory for each moving node, so the bytes per item grow with the
    // network. The floor of 1 keeps the divisor in tooLarge from being 0 when no node can change.
    if (auto e = tooLarge("--max-states", r.maxStates, reachable,
                          bytesPerSteadyNode * std::max<std::uint64_t>(1, moving), 1,
                          "the steady states listed", "steady states")) {
      error = *e;
      return false;
    }
  }
  // The symbolic search is a fallback that is never asked for here: it is taken when neither
  // steady states nor samples were requested and more nodes move than the exact search of this
  // scheme accepts. Exactly exactLimit moving nodes still go to an exact search.
  const bool symbolic = !steady && r.samples == 0 && moving > exactLimit;
  if (r.trapSpaces) {
    l.method = "trap-spaces";
    analysis::TrapSpaceResult t = analysis::minimalTrapSpaces(net, space, r.maxStates);
    if (t.error) {
      error = *t.error;
      return false;
    }
    for (const std::string &p : t.spaces) {
      // Each * is a node left free, so a space with k of them holds 2^k states: 1*0* holds 4. The
      // power is taken in double because k may exceed the width of an integer.
      const auto free = static_cast<double>(std::count(p.begin(), p.end(), '*'));
      l.rows.push_back(
          AttractorRow{"trap space", {}, std::nullopt, std::nullopt, std::pow(2.0, free), p});
    }
    l.complete = t.complete;
    l.caveats.push_back("the minimal trap spaces (subspaces that no update leaves, none inside "
                        "another) with the nodes the start states hold at their values, by SAT; "
                        "under single and async updates each holds at least one attractor, and "
                        "an attractor may lie outside all of them");
    if (!t.complete)
      l.caveats.push_back("more minimal trap spaces exist than --max-states (" +
                          std::to_string(r.maxStates) + ") lets through");
  } else if (symbolic) {
    l.method = "symbolic";
    analysis::SymbolicOptions so;
    so.scheme = r.scheme;
    // A --bdd-nodes value of 0 means it was not given, and the default of SymbolicOptions stays.
    if (r.bddNodes)
      so.maxNodes = r.bddNodes;
    // The same limit is named in the caveat below, so the two expressions have to change together.
    so.listStates = r.allStates ? r.maxStates : listedStates;
    so.nodesOption = "--bdd-nodes";
    analysis::SymbolicResult s = analysis::symbolicAttractors(net, start, so);
    if (s.error) {
      error = *s.error;
      return false;
    }
    l.symbolicStarts = s.starts;
    for (const auto &a : s.attractors) {
      // kindOf is given 1 or 2 and not the real size, which can be near 2^moving and need not fit
      // its integer parameter. The row keeps the real size.
      AttractorRow row{kindOf(r.scheme, a.size == 1 ? 1 : 2),
                       a.states,
                       std::nullopt,
                       std::nullopt,
                       a.size,
                       a.pattern};
      l.rows.push_back(std::move(row));
    }
    l.caveats.push_back(std::to_string(moving) + " nodes can change, more than the exact " +
                        engine::schemeName(r.scheme) + " search takes (" +
                        std::to_string(exactLimit) +
                        "): every attractor found symbolically (BDDs), without basins");
    l.caveats.push_back("an attractor of more than " +
                        std::to_string(r.allStates ? r.maxStates : listedStates) +
                        " states is shown by its constant nodes (* or oscillating: the nodes "
                        "that take both values)" +
                        (r.allStates ? "" : "; --states lists the states"));
  } else if (steady) {
    l.method = "steady";
    analysis::SteadyResult s = analysis::steadyStates(net, space, r.maxStates);
    for (const auto &state : s.states)
      l.rows.push_back(
          AttractorRow{"steady", {stateText(state)}, std::nullopt, std::nullopt, std::nullopt, {}});
    // False even when the search found every steady state, since the list says nothing of the
    // other attractors; s.complete only decides whether the second caveat is added.
    l.complete = false;
    l.caveats.push_back(
        "steady states only (every state with f(x) = x in which the nodes the start "
        "states hold constant keep their values); cycles and complex attractors "
        "are not covered");
    if (!s.complete)
      l.caveats.push_back("more steady states exist than --max-states (" +
                          std::to_string(r.maxStates) + ") lets through");
  } else if (r.samples > 0) {
    l.method = "samples";
    analysis::SampleOptions so;
    so.scheme = r.scheme;
    so.samples = r.samples;
    so.seed = r.seed;
    so.maxStates = r.maxStates;
    so.threads = r.threads;
    // Each process takes every processes-th run from its own index on: index 1 of 3 takes runs 1,
    // 4, 7 and so on. Without a distribution the defaults of SampleOptions stay.
    if (r.distribution) {
      so.offset = r.distribution->index;
      so.stride = r.distribution->processes;
    }
    analysis::SampleResult s = analysis::sampleAttractors(space, so);
    if (s.error) {
      error = *s.error;
      return false;
    }
    // The local result covers this process's share alone, so the rows must be built after the
    // merge. An attractor reached from several processes would otherwise be counted only in part.
    if (r.distribution && r.distribution->processes > 1) {
      std::vector<analysis::SampleResult> parts;
      for (const auto &words : r.distribution->gather(toWords(s)))
        parts.push_back(fromWords(words));
      s = analysis::mergeSamples(parts);
    }
    // This is the total over all processes, matching the merged counts, and not this process's
    // share.
    l.starts = r.samples;
    l.unsettled = s.unsettled;
    l.complete = false;
    for (const auto &a : s.attractors) {
      // The count of runs that ended in the attractor goes in the row's fourth field; the third,
      // the basin, stays empty because samples give only an estimate of it.
      AttractorRow row{
          kindOf(r.scheme, a.states.size()), {}, std::nullopt, a.reached, std::nullopt, {}};
      for (analysis::Code x : a.states)
        row.states.push_back(space.text(x));
      l.rows.push_back(std::move(row));
    }
    l.caveats.push_back("the list holds only the attractors the sampled runs reached: it may be "
                        "incomplete");
  } else if (r.scheme == Scheme::Sync) {
    l.method = "exact";
    const std::uint64_t memory = usableMemory();
    // The memory figure is read once and handed to the search, so that the limit it applies is the
    // same one the message below reports.
    analysis::SyncResult s = analysis::syncAttractors(space, r.threads, r.maxStates, memory);
    // The two limits are handled before s.error because their messages are put together here, from
    // figures this function knows, such as the option's value and the number of moving nodes.
    if (s.limit == analysis::SyncResult::Limit::States) {
      error = "the exact sync search lists at most --max-states (" + std::to_string(r.maxStates) +
              ") attractor states, and the attractors hold more (about " +
              std::to_string(net.nodes.size() + 48) +
              " bytes each): a larger --max-states lifts the limit";
      return false;
    }
    if (s.limit == analysis::SyncResult::Limit::Memory) {
      error = "the exact sync search of " + std::to_string(moving) + " moving nodes needs " +
              memoryText(static_cast<double>(s.needed)) + " for its labels (2^" +
              std::to_string(moving) + " × " + std::to_string(s.width) + " bits), more than the " +
              memoryText(static_cast<double>(memory)) +
              " this process may use; --steady or --samples N take less";
      return false;
    }
    if (s.error) {
      error = *s.error;
      return false;
    }
    l.starts = s.starts;
    for (const auto &a : s.attractors) {
      // Under sync updates each start state leads to one attractor only, so the start states split
      // into basins and a.basin can be reported, unlike in the branch below.
      AttractorRow row{
          kindOf(r.scheme, a.cycle.size()), {}, a.basin, std::nullopt, std::nullopt, {}};
      for (analysis::Code x : a.cycle)
        row.states.push_back(space.text(x));
      l.rows.push_back(std::move(row));
    }
  } else {
    l.method = "exact";
    analysis::ExactSccResult s = analysis::exactTerminalSccs(space, r.scheme, r.threads);
    if (s.error) {
      error = *s.error;
      return false;
    }
    l.starts = s.starts;
    l.caveats.push_back("basin -: under " + std::string(engine::schemeName(r.scheme)) +
                        " updates a start state may reach several attractors, so the start "
                        "states do not split into basins; none are computed");
    for (const auto &a : s.sccs.attractors) {
      AttractorRow row{
          kindOf(r.scheme, a.size()), {}, std::nullopt, std::nullopt, std::nullopt, {}};
      for (analysis::Code x : a)
        row.states.push_back(space.text(x));
      l.rows.push_back(std::move(row));
    }
  }
  // The symbolic and trap-space rows are left out because they already carry a pattern and a size
  // of their own. Steady rows hold a single state each.
  if (!r.allStates && l.method != "symbolic" && l.method != "trap-spaces") {
    // A large attractor as its size and pattern.
    bool compacted = false;
    // An attractor of exactly listedStates states is still listed in full. A larger one starts
    // from its first state as the pattern, and each position where another state differs becomes
    // *: 0110, 0100 and 0101 give 01**. A * never changes back, since no state text contains one.
    for (AttractorRow &row : l.rows) {
      if (row.states.size() <= listedStates)
        continue;
      row.pattern = row.states[0];
      for (const std::string &s : row.states)
        for (std::size_t i = 0; i < s.size(); ++i)
          if (s[i] != row.pattern[i])
            row.pattern[i] = '*';
      // The size has to be stored before the states are cleared, as afterwards nothing else in the
      // row tells how many there were.
      row.size = static_cast<double>(row.states.size());
      row.states.clear();
      compacted = true;
    }
    if (compacted)
      l.caveats.push_back("an attractor of more than " + std::to_string(listedStates) +
                          " states is shown by its constant nodes (* or oscillating: the nodes "
                          "that take both values); --states lists the states");
  }
  // True means that the search ran, not that the list is complete; for that the caller has to look
  // at l.complete and the caveats.
  return true;
}

} // namespace smc::cli
