// Terminal strongly connected components of the asynchronous state graphs
// (see TerminalSccs.h).
#include "TerminalSccs.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "BnReader.h"
#include "SyncAttractors.h"
#include "Team.h"

namespace smc::engine::analysis {

namespace {

struct PairHash {
  std::size_t operator()(const std::pair<Code, Code> &p) const {
    return std::hash<Code>()(p.first * 0x9E3779B97F4A7C15ull ^ p.second);
  }
};

// Visit numbers by state: a dense array over the whole space, or a hash
// map for a bounded search in a large one.
class DenseIndex {
public:
  explicit DenseIndex(std::size_t bits) : v_(std::size_t{1} << bits, 0) {}
  std::uint32_t get(Code x) const { return v_[x]; }
  void set(Code x, std::uint32_t i) { v_[x] = i; }

private:
  std::vector<std::uint32_t> v_;
};
class SparseIndex {
public:
  std::uint32_t get(Code x) const {
    auto it = v_.find(x);
    return it == v_.end() ? 0 : it->second;
  }
  void set(Code x, std::uint32_t i) { v_[x] = i; }

private:
  std::unordered_map<Code, std::uint32_t> v_;
};

// successorsOf(x, out) fills out with x's successors; false when they
// are incomplete.
template <class Index, class Successors>
SccResult tarjan(Successors &&successorsOf, Index &index, const std::vector<Code> &roots,
                 std::uint64_t maxStates) {
  SccResult result;
  // By visit number (from 1): lowest reachable visit number on the stack,
  // on the stack, an edge to a finished component.
  std::vector<std::uint32_t> low{0};
  std::vector<std::uint8_t> onStack{0}, exits{0};
  std::vector<Code> stack, pool, scratch;
  struct Frame {
    Code x;
    std::uint32_t v;
    std::size_t begin, end, pos;
  };
  std::vector<Frame> frames;
  std::uint32_t counter = 0;
  auto enter = [&](Code x) {
    const std::uint32_t v = ++counter;
    index.set(x, v);
    low.push_back(v);
    onStack.push_back(1);
    exits.push_back(0);
    stack.push_back(x);
    if (!successorsOf(x, scratch))
      result.complete = false;
    const std::size_t begin = pool.size();
    pool.insert(pool.end(), scratch.begin(), scratch.end());
    frames.push_back(Frame{x, v, begin, pool.size(), begin});
  };
  for (Code root : roots) {
    if (!result.complete)
      break;
    if (index.get(root) != 0)
      continue;
    if (counter >= maxStates) {
      result.complete = false;
      break;
    }
    enter(root);
    while (!frames.empty()) {
      if (!result.complete)
        break;
      Frame &f = frames.back();
      if (f.pos < f.end) {
        const Code w = pool[f.pos++];
        const std::uint32_t vw = index.get(w);
        const std::uint32_t v = f.v;
        if (vw == 0) {
          if (counter >= maxStates) {
            result.complete = false;
            result.explored = counter;
            std::sort(result.attractors.begin(), result.attractors.end());
            return result;
          }
          enter(w);
        } else if (onStack[vw]) {
          low[v] = std::min(low[v], vw);
        } else {
          exits[v] = 1;
        }
        continue;
      }
      const std::uint32_t v = f.v;
      const Code x = f.x;
      pool.resize(f.begin);
      frames.pop_back();
      bool root = low[v] == v;
      if (root) {
        std::vector<Code> members;
        bool terminal = true;
        for (;;) {
          Code y = stack.back();
          stack.pop_back();
          std::uint32_t vy = index.get(y);
          onStack[vy] = 0;
          terminal = terminal && !exits[vy];
          members.push_back(y);
          if (y == x)
            break;
        }
        if (terminal) {
          std::sort(members.begin(), members.end());
          result.attractors.push_back(std::move(members));
        }
      }
      if (!frames.empty()) {
        const std::uint32_t p = frames.back().v;
        if (root)
          exits[p] = 1;
        else
          low[p] = std::min(low[p], low[v]);
      }
    }
  }
  result.explored = counter;
  std::sort(result.attractors.begin(), result.attractors.end());
  return result;
}

} // namespace

// The async successors of x (see successors).
static bool asyncSuccessors(const StateSpace &space, Code x, std::vector<Code> &out,
                            std::uint64_t budget) {
  const std::size_t m = space.moving().size();
  // Async: (updated, state) pairs from (none, x) to (all, y), over the
  // nodes that can change in this step; the others count as updated.
  Code changing = space.unstable(x);
  if (changing == 0)
    return true;
  for (Code grown = changing;;) {
    for (std::size_t k = 0; k < m; ++k)
      if ((changing >> k) & 1u)
        grown |= space.readers(k);
    if (grown == changing)
      break;
    changing = grown;
  }
  const Code all = changing;
  std::unordered_set<std::pair<Code, Code>, PairHash> seen;
  std::vector<std::pair<Code, Code>> todo{{0, x}};
  seen.insert(todo.back());
  while (!todo.empty()) {
    if (seen.size() > budget)
      return false;
    auto [updated, y] = todo.back();
    todo.pop_back();
    if (updated == all) {
      if (y != x)
        out.push_back(y);
      continue;
    }
    // A node whose inputs still to update are none (its next value is
    // final) and whose update either changes nothing or is read by no
    // node still to update commutes with every other update: it alone
    // is taken (a partial-order reduction that keeps every final state).
    const Code left = all & ~updated;
    Code choices = left;
    for (Code l = left; l; l &= l - 1) {
      const auto k = static_cast<std::size_t>(__builtin_ctzll(l));
      const Code others = left & ~(Code{1} << k);
      if (space.inputs(k) & others)
        continue;
      if (space.next(y, k) == ((y >> k) & 1u) || !(space.readers(k) & others)) {
        choices = Code{1} << k;
        break;
      }
    }
    for (Code l = choices; l; l &= l - 1) {
      const auto k = static_cast<std::size_t>(__builtin_ctzll(l));
      Code z = space.next(y, k) ? y | (Code{1} << k) : y & ~(Code{1} << k);
      std::pair<Code, Code> p{updated | (Code{1} << k), z};
      if (seen.insert(p).second)
        todo.push_back(p);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return true;
}

bool successors(const StateSpace &space, Scheme scheme, Code x, std::vector<Code> &out,
                std::uint64_t budget) {
  out.clear();
  const std::size_t m = space.moving().size();
  switch (scheme) {
  case Scheme::Sync: {
    Code y = space.syncNext(x);
    if (y != x)
      out.push_back(y);
    return true;
  }
  case Scheme::Single:
    for (std::size_t k = 0; k < m; ++k)
      if (space.next(x, k) != ((x >> k) & 1u))
        out.push_back(x ^ (Code{1} << k));
    std::sort(out.begin(), out.end());
    return true;
  case Scheme::Async:
    return asyncSuccessors(space, x, out, budget);
  }
  return false; // not a scheme: no successor relation
}

SccResult terminalSccs(const StateSpace &space, Scheme scheme, const std::vector<Code> &roots,
                       std::uint64_t maxStates) {
  SparseIndex index;
  return tarjan(
      [&](Code x, std::vector<Code> &out) { return successors(space, scheme, x, out, maxStates); },
      index, roots, maxStates);
}

unsigned maxExactMoving(Scheme scheme) {
  switch (scheme) {
  case Scheme::Sync:
    return maxSyncMoving;
  case Scheme::Single:
    return maxSingleMoving;
  case Scheme::Async:
    return maxAsyncMoving;
  }
  return 0; // not a scheme: nothing is searched
}

ExactSccResult exactTerminalSccs(const StateSpace &space, Scheme scheme, unsigned threads) {
  ExactSccResult r;
  const std::size_t moving = space.moving().size();
  const unsigned limit = maxExactMoving(scheme);
  if (moving > limit) {
    r.error = std::string("the exact search of the ") + schemeName(scheme) +
              " scheme takes at most " + std::to_string(limit) +
              " nodes that can change; this network has " + std::to_string(moving);
    return r;
  }
  r.starts = std::uint64_t{1} << space.freeCount();
  std::vector<Code> roots;
  roots.reserve(r.starts);
  for (std::uint64_t j = 0; j < r.starts; ++j)
    roots.push_back(space.start(j));
  DenseIndex index(moving);
  const std::uint64_t unbounded = ~std::uint64_t{0} >> 32;
  // Only the async successor sets are costly enough to share out.
  bool shared = false;
  switch (scheme) {
  case Scheme::Async:
    shared = threads > 1;
    break;
  case Scheme::Sync:
  case Scheme::Single:
    break;
  }
  if (!shared) {
    r.sccs =
        tarjan([&](Code x, std::vector<Code> &out) { return successors(space, scheme, x, out); },
               index, roots, unbounded);
    return r;
  }
  // The async successor sets, the costly part, of every state of the space
  // first, on every thread; the search then reads them.
  std::vector<std::vector<Code>> all(std::size_t{1} << moving);
  std::atomic<std::size_t> next{0};
  auto work = [&]() {
    for (;;) {
      const std::size_t first = next.fetch_add(64);
      if (first >= all.size())
        return;
      for (std::size_t x = first; x < std::min(all.size(), first + 64); ++x)
        successors(space, scheme, x, all[x]);
    }
  };
  std::vector<std::thread> team;
  startTeam(
      team, 1, threads, [&](unsigned) { return std::thread(work); },
      [&] { next.store(all.size()); });
  work();
  for (std::thread &th : team)
    th.join();
  r.sccs = tarjan(
      [&](Code x, std::vector<Code> &out) {
        out = all[x];
        return true;
      },
      index, roots, unbounded);
  return r;
}

} // namespace smc::engine::analysis
