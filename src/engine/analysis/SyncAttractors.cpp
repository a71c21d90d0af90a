// The exact synchronous attractors and basins (see SyncAttractors.h).
#include "SyncAttractors.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace smc::engine::analysis {

namespace {

// 2^bits states of `width` bits each, packed in 64-bit words that many
// threads set bits in.
class PackedArray {
public:
  PackedArray(unsigned bits, unsigned width)
      : width_(width), perWord_(64 / width),
        words_(((std::uint64_t{1} << bits) + perWord_ - 1) / perWord_),
        data_(new std::atomic<std::uint64_t>[words_]) {
    for (std::uint64_t i = 0; i < words_; ++i)
      data_[i].store(0, std::memory_order_relaxed);
  }
  std::uint64_t get(Code x) const {
    std::uint64_t w = data_[x / perWord_].load(std::memory_order_acquire);
    return (w >> shift(x)) & mask();
  }
  // Sets bits (never clears); returns the value before.
  std::uint64_t orIn(Code x, std::uint64_t v) {
    std::uint64_t old = data_[x / perWord_].fetch_or(v << shift(x), std::memory_order_acq_rel);
    return (old >> shift(x)) & mask();
  }
  // Sets x from 0 to v; false when it was not 0.
  bool claim(Code x, std::uint64_t v) {
    std::atomic<std::uint64_t> &word = data_[x / perWord_];
    std::uint64_t w = word.load(std::memory_order_acquire);
    for (;;) {
      if ((w >> shift(x)) & mask())
        return false;
      if (word.compare_exchange_weak(w, w | (v << shift(x)), std::memory_order_acq_rel))
        return true;
    }
  }

private:
  unsigned shift(Code x) const { return static_cast<unsigned>(x % perWord_) * width_; }
  std::uint64_t mask() const { return width_ == 64 ? ~0ull : (std::uint64_t{1} << width_) - 1; }
  unsigned width_;
  std::uint64_t perWord_, words_;
  std::unique_ptr<std::atomic<std::uint64_t>[]> data_;
};

constexpr std::uint64_t onWalk = 1, done = 3;

// The cycle that the trajectory from x ends in, from its smallest code.
std::vector<Code> cycleAhead(const StateSpace &space, Code x) {
  // Brent: power-of-two windows until the hare meets the tortoise.
  Code tortoise = x, hare = space.syncNext(x);
  std::uint64_t power = 1, lambda = 1;
  while (tortoise != hare) {
    if (power == lambda) {
      tortoise = hare;
      power *= 2;
      lambda = 0;
    }
    hare = space.syncNext(hare);
    ++lambda;
  }
  // hare is on the cycle.
  std::vector<Code> cycle{hare};
  for (Code y = space.syncNext(hare); y != hare; y = space.syncNext(y))
    cycle.push_back(y);
  std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
  return cycle;
}

// Runs work(first, last) over the start numbers in chunks on T threads.
template <class Work> void overStarts(std::uint64_t starts, unsigned threads, Work work) {
  const std::uint64_t chunk = 4096;
  std::atomic<std::uint64_t> nextChunk{0};
  auto loop = [&](unsigned t) {
    for (;;) {
      std::uint64_t first = nextChunk.fetch_add(chunk);
      if (first >= starts)
        return;
      work(t, first, std::min(starts, first + chunk));
    }
  };
  std::vector<std::thread> team;
  for (unsigned t = 1; t < threads; ++t)
    team.emplace_back(loop, t);
  loop(0);
  for (std::thread &th : team)
    th.join();
}

} // namespace

SyncResult syncAttractors(const StateSpace &space, unsigned threads) {
  SyncResult result;
  const std::size_t moving = space.moving().size();
  if (moving > maxSyncMoving) {
    result.error = "the exact synchronous search takes at most " + std::to_string(maxSyncMoving) +
                   " nodes that can change; this network has " + std::to_string(moving);
    return result;
  }
  const unsigned bits = static_cast<unsigned>(moving);
  const std::uint64_t starts = std::uint64_t{1} << space.freeCount();
  result.starts = starts;
  threads = std::max(1u, threads);
  if (starts < 4096 * std::uint64_t{threads})
    threads = static_cast<unsigned>(std::max<std::uint64_t>(1, starts / 4096));

  // 1. Discovery.
  std::map<Code, std::vector<Code>> found;
  {
    PackedArray mark(bits, 2);
    std::mutex lock;
    overStarts(starts, threads, [&](unsigned, std::uint64_t first, std::uint64_t last) {
      std::vector<Code> path;
      for (std::uint64_t j = first; j < last; ++j) {
        Code x = space.start(j);
        path.clear();
        for (;;) {
          std::uint64_t m = mark.get(x);
          if (m == done)
            break;
          if (m == onWalk) {
            std::vector<Code> cycle = cycleAhead(space, x);
            std::lock_guard<std::mutex> hold(lock);
            found.emplace(cycle.front(), std::move(cycle));
            break;
          }
          if (!mark.claim(x, onWalk))
            continue;
          path.push_back(x);
          x = space.syncNext(x);
        }
        for (Code y : path)
          mark.orIn(y, done);
      }
    });
  }

  // 2. Basins.
  const std::uint64_t labels = found.size() + 1;
  unsigned width = 1;
  while (width < 32 && (std::uint64_t{1} << width) < labels)
    width *= 2;
  if ((std::uint64_t{1} << width) < labels) {
    result.error = "more than 2^32 attractors";
    return result;
  }
  for (auto &entry : found)
    result.attractors.push_back(SyncAttractor{std::move(entry.second), 0});
  PackedArray label(bits, width);
  for (std::size_t a = 0; a < result.attractors.size(); ++a)
    for (Code y : result.attractors[a].cycle)
      label.orIn(y, a + 1);
  std::vector<std::vector<std::uint64_t>> counts(threads, std::vector<std::uint64_t>(labels, 0));
  overStarts(starts, threads, [&](unsigned t, std::uint64_t first, std::uint64_t last) {
    std::vector<Code> path;
    for (std::uint64_t j = first; j < last; ++j) {
      Code x = space.start(j);
      path.clear();
      std::uint64_t l;
      while ((l = label.get(x)) == 0) {
        path.push_back(x);
        x = space.syncNext(x);
      }
      for (Code y : path)
        label.orIn(y, l);
      ++counts[t][l];
    }
  });
  for (const auto &c : counts)
    for (std::size_t a = 0; a < result.attractors.size(); ++a)
      result.attractors[a].basin += c[a + 1];
  return result;
}

} // namespace smc::engine::analysis
