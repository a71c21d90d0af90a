// Exhaustive synchronous attractor search (see Attractors.h).
#include "Attractors.h"

#include <algorithm>
#include <unordered_map>

namespace smc::engine::formats {

// Bit i is set for a non-zero entry i, so {1, 0, 1} gives 5. The state may hold at most 64
// entries, as a shift by 64 or more is undefined.
StateCode encode(const std::vector<std::uint8_t> &state) {
  StateCode code = 0;
  for (std::size_t i = 0; i < state.size(); ++i)
    if (state[i])
      code |= StateCode{1} << i;
  return code;
}

// The node count must be passed in because a code does not show trailing zero nodes: 5 with 4
// nodes gives {1, 0, 1, 0}.
std::vector<std::uint8_t> decode(StateCode code, std::size_t nodes) {
  std::vector<std::uint8_t> state(nodes);
  for (std::size_t i = 0; i < nodes; ++i)
    state[i] = (code >> i) & 1U;
  return state;
}

AttractorResult syncAttractors(const Network &net, int maxFree) {
  AttractorResult r;
  std::size_t n = net.nodes.size();
  if (n > 64) {
    r.error = "the network has " + std::to_string(n) + " nodes; the search handles 64";
    return r;
  }
  std::vector<std::size_t> freeNodes;
  StateCode fixedBits = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (net.nodes[i].init == Init::Random)
      freeNodes.push_back(i);
    else if (net.nodes[i].init == Init::True)
      fixedBits |= StateCode{1} << i;
  }
  if (freeNodes.size() > static_cast<std::size_t>(maxFree)) {
    r.error = "the network has " + std::to_string(freeNodes.size()) +
              " nodes with a random initial value; the search handles " + std::to_string(maxFree);
    return r;
  }

  // label: the attractor a state leads to, or -(walk + 1) while the walk
  // that reached it is still running.
  std::unordered_map<StateCode, long> label;
  std::vector<StateCode> path;
  // The shift needs fewer than 64 free nodes.
  std::uint64_t initialStates = std::uint64_t{1} << freeNodes.size();
  for (std::uint64_t k = 0; k < initialStates; ++k) {
    // Bit b of k goes to the b-th free node: with nodes 1 and 3 free, k = 2 sets only node 3.
    StateCode s = fixedBits;
    for (std::size_t b = 0; b < freeNodes.size(); ++b)
      if ((k >> b) & 1U)
        s |= StateCode{1} << freeNodes[b];
    // Marks are negative (k = 0 gives -1), so they cannot clash with attractor indexes, which
    // start at 0.
    long walk = -static_cast<long>(k) - 1;
    path.clear();
    auto it = label.find(s);
    while (it == label.end()) {
      label.emplace(s, walk);
      path.push_back(s);
      s = encode(syncSuccessor(net, decode(s, n)));
      it = label.find(s);
    }
    // Earlier walks have had their marks replaced by indexes, so a negative label here is this
    // walk's own.
    long target = it->second;
    if (target == walk) {
      // The walk met itself: the states from s on are a new cycle.
      auto start = std::find(path.begin(), path.end(), s);
      Attractor a;
      a.cycle.assign(start, path.end());
      // Starting at the smallest code keeps the update order: 6, 3, 5 becomes 3, 5, 6.
      std::rotate(a.cycle.begin(), std::min_element(a.cycle.begin(), a.cycle.end()),
                  a.cycle.end());
      target = static_cast<long>(r.attractors.size());
      r.attractors.push_back(std::move(a));
    }
    // The path is empty if the initial state was already labelled; then only the basin grows.
    for (StateCode p : path)
      label[p] = target;
    r.attractors[static_cast<std::size_t>(target)].basin += 1;
  }
  // Sorting must wait until the walks are done, since labels index this vector.
  std::sort(r.attractors.begin(), r.attractors.end(),
            [](const Attractor &a, const Attractor &b) { return a.cycle[0] < b.cycle[0]; });
  return r;
}

} // namespace smc::engine::formats
