// ExactReach: forward propagation of the state distribution of a small
// network, with the until's target absorbing (see ExactReach.h).
#include "ExactReach.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace smc::engine {

namespace {

using Code = std::uint32_t;
using Kernel = std::vector<std::pair<Code, long double>>;

// The rules of program applied to the state of code, node by node, in
// place: what the simulator's update does after choosing the nodes.
struct Stepper {
  const Program &program;
  std::size_t n;
  std::vector<std::uint8_t> bytes, stack;

  explicit Stepper(const Program &p)
      : program(p), n(p.size()), bytes(p.size()), stack(p.stackDepth() + 1) {}

  void load(Code code) {
    for (std::size_t i = 0; i < n; ++i)
      bytes[i] = static_cast<std::uint8_t>((code >> i) & 1u);
  }
  Code store() const {
    Code code = 0;
    for (std::size_t i = 0; i < n; ++i)
      code |= Code{bytes[i]} << i;
    return code;
  }
  // Node i updated in place on the state of code.
  Code updateOne(Code code, std::size_t i) {
    load(code);
    bool v = program.eval(i, bytes.data(), stack.data());
    return v ? (code | (Code{1} << i)) : (code & ~(Code{1} << i));
  }
  Code syncStep(Code code) {
    load(code);
    Code next = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (program.eval(i, bytes.data(), stack.data()))
        next |= Code{1} << i;
    return next;
  }
};

void merge(Kernel &k) {
  std::sort(k.begin(), k.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
  Kernel out;
  for (const auto &e : k) {
    if (!out.empty() && out.back().first == e.first)
      out.back().second += e.second;
    else
      out.push_back(e);
  }
  k.swap(out);
}

// The distribution of the state after one update (before the noise).
Kernel updateKernel(Stepper &st, Code code) {
  const std::size_t n = st.n;
  Kernel k;
  switch (st.program.scheme()) {
  case Scheme::Sync:
    k.push_back({st.syncStep(code), 1.0L});
    break;
  case Scheme::Single:
    if (n == 0) {
      k.push_back({code, 1.0L});
      break;
    }
    for (std::size_t i = 0; i < n; ++i)
      k.push_back({st.updateOne(code, i), 1.0L / static_cast<long double>(n)});
    merge(k);
    break;
  case Scheme::Async: {
    // Key: the nodes updated so far (high bits) and the state.
    std::unordered_map<std::uint64_t, long double> layer{{std::uint64_t{code}, 1.0L}}, next;
    for (std::size_t done = 0; done < n; ++done) {
      next.clear();
      const long double share = 1.0L / static_cast<long double>(n - done);
      for (const auto &[key, pr] : layer) {
        Code mask = static_cast<Code>(key >> 32), state = static_cast<Code>(key & 0xFFFFFFFFu);
        for (std::size_t i = 0; i < n; ++i) {
          if (mask & (Code{1} << i))
            continue;
          Code s2 = st.updateOne(state, i);
          next[(std::uint64_t{mask | (Code{1} << i)} << 32) | s2] += pr * share;
        }
      }
      layer.swap(next);
    }
    for (const auto &[key, pr] : layer)
      k.push_back({static_cast<Code>(key & 0xFFFFFFFFu), pr});
    merge(k);
    break;
  }
  }
  return k;
}

} // namespace

ExactResult exactReach(const Program &program, const ReachQuery &query, unsigned maxNodes) {
  ExactResult result;
  const std::size_t n = program.size();
  if (n > maxNodes || n > 24) {
    result.error = "the network has " + std::to_string(n) + " nodes, above the limit of " +
                   std::to_string(std::min(maxNodes, 24u));
    return result;
  }
  if (query.from > query.to) {
    result.error = "the window is empty";
    return result;
  }
  const std::size_t states = std::size_t{1} << n;
  Stepper st(program);

  // Every state decoded once, for the predicates.
  std::vector<std::uint8_t> decoded(states * (n ? n : 1));
  for (Code c = 0; c < states; ++c) {
    st.load(c);
    std::copy(st.bytes.begin(), st.bytes.end(),
              decoded.begin() + static_cast<std::ptrdiff_t>(c * n));
  }
  auto bytesOf = [&](Code c) { return decoded.data() + c * n; };

  std::vector<Kernel> kernels(states);
  for (Code c = 0; c < states; ++c)
    kernels[c] = updateKernel(st, c);

  // The initial distribution: uniform over the free Random nodes.
  std::vector<long double> dist(states, 0.0L), next(states);
  Code base = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (program.initial()[i])
      base |= Code{1} << i;
  std::vector<std::uint32_t> freeNodes;
  for (std::uint32_t i : program.randomInitial())
    if (std::find(program.drawnAndFixed().begin(), program.drawnAndFixed().end(), i) ==
        program.drawnAndFixed().end())
      freeNodes.push_back(i);
  const std::size_t starts = std::size_t{1} << freeNodes.size();
  for (std::size_t m = 0; m < starts; ++m) {
    Code c = base;
    for (std::size_t j = 0; j < freeNodes.size(); ++j) {
      Code bit = Code{1} << freeNodes[j];
      c = ((m >> j) & 1u) ? (c | bit) : (c & ~bit);
    }
    dist[c] += 1.0L / static_cast<long double>(starts);
  }

  long double hit = 0, steps = 0;
  auto window = [&](std::uint64_t t) {
    for (Code c = 0; c < states; ++c) {
      if (dist[c] == 0.0L)
        continue;
      const std::uint8_t *s = bytesOf(c);
      if (t >= query.from && query.psi(t, s)) {
        hit += dist[c];
        dist[c] = 0;
      } else if (query.phi && !query.phi(t, s)) {
        dist[c] = 0;
      }
    }
  };

  const std::uint64_t last = std::min<std::uint64_t>(query.to, program.steps());
  window(0);
  for (std::uint64_t t = 1; t <= last; ++t) {
    long double alive = 0;
    std::fill(next.begin(), next.end(), 0.0L);
    for (Code c = 0; c < states; ++c) {
      if (dist[c] == 0.0L)
        continue;
      alive += dist[c];
      for (const auto &[to, pr] : kernels[c])
        next[to] += dist[c] * pr;
    }
    steps += alive;
    if (alive == 0.0L)
      break;
    for (const Program::Flip &f : program.flips()) {
      if (f.mask == 0 || f.probability <= 0)
        continue;
      const long double q = f.probability, keep = 1.0L - q;
      const Code bit = Code{1} << f.node;
      for (Code c = 0; c < states; ++c) {
        if (c & bit)
          continue;
        long double x = next[c], y = next[c | bit];
        next[c] = keep * x + q * y;
        next[c | bit] = q * x + keep * y;
      }
    }
    dist.swap(next);
    window(t);
  }
  result.probability = hit;
  result.meanSteps = steps;
  return result;
}

} // namespace smc::engine
