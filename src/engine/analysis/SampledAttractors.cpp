// Sampled attractors (see SampledAttractors.h).
#include "SampledAttractors.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>
#include <unordered_map>

#include "FastRandom.h"
#include "Team.h"
#include "TerminalSccs.h"

namespace smc::engine::analysis {

namespace {

// A sync cycle in update order from its smallest state.
std::vector<Code> cycleOrder(const StateSpace &space, const std::vector<Code> &states) {
  std::vector<Code> cycle{states.front()};
  for (Code y = space.syncNext(states.front()); y != states.front(); y = space.syncNext(y))
    cycle.push_back(y);
  return cycle;
}

} // namespace

SampleResult sampleAttractors(const StateSpace &space, const SampleOptions &o) {
  SampleResult result;
  if (!space.codable()) {
    result.error = "sampling takes at most " + std::to_string(StateSpace::maxMoving) +
                   " nodes that can change; this network has " +
                   std::to_string(space.moving().size());
    return result;
  }
  const std::size_t m = space.moving().size();
  std::vector<std::size_t> freeBits;
  for (std::size_t k = 0; k < m; ++k)
    if ((space.freeMask() >> k) & 1u)
      freeBits.push_back(k);

  // Every state of a found attractor, by its smallest state: a run that
  // stands in one at a check has settled there (its exploration would find
  // that component alone), so the table only saves work.
  std::mutex lock;
  std::unordered_map<Code, Code> member;
  std::map<Code, std::vector<Code>> found;
  // Run offset + j * stride is this search's j-th.
  const std::uint64_t stride = std::max<std::uint64_t>(1, o.stride);
  const std::uint64_t share = o.offset < o.samples ? (o.samples - o.offset - 1) / stride + 1 : 0;
  std::vector<Code> outcome(share);
  std::vector<std::uint8_t> settled(share, 0);
  std::atomic<std::uint64_t> next{0};

  auto work = [&]() {
    std::vector<std::uint32_t> order(m);
    for (;;) {
      const std::uint64_t i = next.fetch_add(1);
      if (i >= share)
        return;
      FastRandom rng = FastRandom::forSample(o.seed, o.offset + i * stride);
      Code x = space.base();
      for (std::size_t k : freeBits)
        if (rng.getrandbits(1))
          x |= Code{1} << k;
      std::iota(order.begin(), order.end(), 0u);
      // The j-th check explores at most 256 * 2^j states (up to maxStates):
      // early in a run, when the reachable set is still large, a check
      // costs little; later, with the run deep in its attractor, the
      // exploration is small anyway.
      std::uint64_t check = 0, bound = 256;
      for (std::uint64_t t = 0; t <= o.maxSteps; ++t) {
        if (t == check) {
          check = 2 * check + 1;
          {
            std::lock_guard<std::mutex> hold(lock);
            auto it = member.find(x);
            if (it != member.end()) {
              outcome[i] = it->second;
              settled[i] = 1;
              break;
            }
          }
          SccResult r = terminalSccs(space, o.scheme, {x}, std::min(bound, o.maxStates));
          bound = std::min(2 * bound, o.maxStates);
          if (r.complete && r.attractors.size() == 1) {
            std::vector<Code> &states = r.attractors.front();
            outcome[i] = states.front();
            settled[i] = 1;
            std::lock_guard<std::mutex> hold(lock);
            if (found.find(states.front()) == found.end()) {
              for (Code y : states)
                member.emplace(y, states.front());
              found.emplace(states.front(), std::move(states));
            }
            break;
          }
        }
        if (m == 0)
          continue;
        switch (o.scheme) {
        case Scheme::Sync:
          x = space.syncNext(x);
          break;
        case Scheme::Single: {
          auto k = static_cast<std::size_t>(rng.random() * static_cast<double>(m));
          x = space.next(x, k) ? x | (Code{1} << k) : x & ~(Code{1} << k);
          break;
        }
        case Scheme::Async:
          for (std::size_t a = m - 1; a > 0; --a)
            std::swap(order[a],
                      order[static_cast<std::size_t>(rng.random() * static_cast<double>(a + 1))]);
          for (std::uint32_t k : order)
            x = space.next(x, k) ? x | (Code{1} << k) : x & ~(Code{1} << k);
          break;
        }
      }
    }
  };
  std::vector<std::thread> team;
  startTeam(
      team, 1, std::max(1u, o.threads), [&](unsigned) { return std::thread(work); },
      [&] { next.store(share); });
  work();
  for (std::thread &th : team)
    th.join();

  std::map<Code, std::uint64_t> counts;
  for (std::uint64_t i = 0; i < share; ++i) {
    if (settled[i])
      ++counts[outcome[i]];
    else
      ++result.unsettled;
  }
  for (auto &[key, reached] : counts) {
    std::vector<Code> &states = found[key];
    SampledAttractor a;
    switch (o.scheme) {
    case Scheme::Sync:
      a.states = cycleOrder(space, states);
      break;
    case Scheme::Async:
    case Scheme::Single:
      a.states = states;
      break;
    }
    a.reached = reached;
    result.attractors.push_back(std::move(a));
  }
  return result;
}

SampleResult mergeSamples(const std::vector<SampleResult> &parts) {
  SampleResult merged;
  std::map<Code, SampledAttractor> byFirst;
  for (const SampleResult &part : parts) {
    if (part.error && !merged.error)
      merged.error = part.error;
    merged.unsettled += part.unsettled;
    for (const SampledAttractor &a : part.attractors) {
      if (a.states.empty())
        continue;
      auto [at, inserted] = byFirst.emplace(a.states.front(), a);
      if (!inserted)
        at->second.reached += a.reached;
    }
  }
  for (auto &entry : byFirst)
    merged.attractors.push_back(std::move(entry.second));
  return merged;
}

} // namespace smc::engine::analysis
