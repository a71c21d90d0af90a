// The attractors study (see AttractorsStudy.h): the method chosen (exact,
// steady states by SAT, or samples) and the attractors listed. Under
// smc_mpi the exact searches and the steady states run on the primary
// process alone; the sampled runs are dealt out round-robin over the
// processes (run i to process i mod P), so that every process's share is
// a like sample of the runs' lengths, and the counts are gathered and
// merged on the primary process.
#include "AttractorsStudy.h"

#include <algorithm>

#include "BnReader.h"
#include "SampledAttractors.h"
#include "StateSpace.h"
#include "SteadyStates.h"
#include "SyncAttractors.h"
#include "TerminalSccs.h"

namespace smc::cli {

namespace analysis = smc::engine::analysis;
using engine::Scheme;

namespace {

// A sampled result as words, for the gather of smc_mpi: the unsettled
// runs, then per attractor its runs, its size and its states.
std::vector<std::uint64_t> toWords(const analysis::SampleResult &s) {
  std::vector<std::uint64_t> w{s.unsettled};
  for (const auto &a : s.attractors) {
    w.push_back(a.reached);
    w.push_back(a.states.size());
    w.insert(w.end(), a.states.begin(), a.states.end());
  }
  return w;
}

analysis::SampleResult fromWords(const std::vector<std::uint64_t> &w) {
  analysis::SampleResult s;
  std::size_t at = 0;
  if (at < w.size())
    s.unsettled = w[at++];
  while (at + 2 <= w.size()) {
    analysis::SampledAttractor a;
    a.reached = w[at++];
    const std::size_t size = static_cast<std::size_t>(w[at++]);
    const std::size_t end = std::min(w.size(), at + size);
    a.states.assign(w.begin() + static_cast<long>(at), w.begin() + static_cast<long>(end));
    at = end;
    s.attractors.push_back(std::move(a));
  }
  return s;
}

std::string kindOf(Scheme s, std::size_t size) {
  if (size == 1)
    return "steady";
  return s == Scheme::Sync ? "cycle" : "complex";
}

std::string stateText(const std::vector<std::uint8_t> &s) {
  std::string t;
  for (std::uint8_t v : s)
    t += v ? '1' : '0';
  return t;
}

} // namespace

bool findAttractors(const engine::Network &net, const std::vector<engine::Init> &start,
                    const AttractorRequest &r, AttractorListing &l, std::string &error) {
  if (net.settings.noise || !net.settings.nodeNoise.empty())
    l.notes.push_back(
        "the model's noise is ignored: attractors are those of the noise-free dynamics");
  analysis::StateSpace space(net, start);
  const std::size_t moving = space.moving().size();
  const unsigned exactLimit = r.scheme == Scheme::Sync     ? analysis::maxSyncMoving
                              : r.scheme == Scheme::Single ? analysis::maxSingleMoving
                                                           : analysis::maxAsyncMoving;
  bool steady = r.steady;
  if (!steady && r.samples == 0 && moving > exactLimit) {
    steady = true;
    l.caveats.push_back(std::to_string(moving) + " nodes can change, more than the exact " +
                        engine::schemeName(r.scheme) + " search takes (" +
                        std::to_string(exactLimit) +
                        "): only the steady states are listed; --samples N finds cycles and "
                        "complex attractors by sampling");
  }
  if (steady) {
    l.method = "steady";
    analysis::SteadyResult s = analysis::steadyStates(net, space, r.maxStates);
    for (const auto &state : s.states)
      l.rows.push_back(AttractorRow{"steady", {stateText(state)}, std::nullopt, std::nullopt});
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
    if (r.distribution) {
      so.offset = r.distribution->index;
      so.stride = r.distribution->processes;
    }
    analysis::SampleResult s = analysis::sampleAttractors(space, so);
    if (s.error) {
      error = *s.error;
      return false;
    }
    if (r.distribution && r.distribution->processes > 1) {
      std::vector<analysis::SampleResult> parts;
      for (const auto &words : r.distribution->gather(toWords(s)))
        parts.push_back(fromWords(words));
      s = analysis::mergeSamples(parts);
    }
    l.starts = r.samples;
    l.unsettled = s.unsettled;
    l.complete = false;
    for (const auto &a : s.attractors) {
      AttractorRow row{kindOf(r.scheme, a.states.size()), {}, std::nullopt, a.reached};
      for (analysis::Code x : a.states)
        row.states.push_back(space.text(x));
      l.rows.push_back(std::move(row));
    }
    l.caveats.push_back("the list holds only the attractors the sampled runs reached: it may be "
                        "incomplete");
  } else if (r.scheme == Scheme::Sync) {
    l.method = "exact";
    analysis::SyncResult s = analysis::syncAttractors(space, r.threads);
    if (s.error) {
      error = *s.error;
      return false;
    }
    l.starts = s.starts;
    for (const auto &a : s.attractors) {
      AttractorRow row{kindOf(r.scheme, a.cycle.size()), {}, a.basin, std::nullopt};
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
    for (const auto &a : s.sccs.attractors) {
      AttractorRow row{kindOf(r.scheme, a.size()), {}, std::nullopt, std::nullopt};
      for (analysis::Code x : a)
        row.states.push_back(space.text(x));
      l.rows.push_back(std::move(row));
    }
  }
  return true;
}

} // namespace smc::cli
