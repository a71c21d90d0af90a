// The exact synchronous attractors and basins (see SyncAttractors.h).
#include "SyncAttractors.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Team.h"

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
private:
  unsigned shift(Code x) const { return static_cast<unsigned>(x % perWord_) * width_; }
  std::uint64_t mask() const { return width_ == 64 ? ~0ull : (std::uint64_t{1} << width_) - 1; }
  unsigned width_;
  std::uint64_t perWord_, words_;
  std::unique_ptr<std::atomic<std::uint64_t>[]> data_;
};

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
  startTeam(
      team, 1, threads, [&](unsigned t) { return std::thread(loop, t); },
      [&] { nextChunk.store(starts); });
  loop(0);
  for (std::thread &th : team)
    th.join();
}

} // namespace

SyncResult syncAttractors(const StateSpace &space, unsigned threads, std::uint64_t maxStates,
                          std::uint64_t memory) {
  SyncResult result;
  const std::size_t moving = space.moving().size();
  if (moving > maxSyncMoving) {
    result.error = "the exact synchronous search takes at most " + std::to_string(maxSyncMoving) +
                   " nodes that can change; this network has " + std::to_string(moving);
    return result;
  }
  const unsigned bits = static_cast<unsigned>(moving);
  const std::uint64_t starts = std::uint64_t{1} << space.freeCount();
  const bool identity = space.base() == 0 && space.freeCount() == moving;
  result.starts = starts;
  threads = std::max(1u, threads);
  if (starts < 4096 * std::uint64_t{threads})
    threads = static_cast<unsigned>(std::max<std::uint64_t>(1, starts / 4096));

  // A longer walk keeps no path: it is retraced to write its label.
  constexpr std::size_t pathCap = std::size_t{1} << 16;
  for (unsigned width = 4; width <= 32; width *= 2) {
    const std::uint64_t maxLabel = (std::uint64_t{1} << width) - 1;
    const std::uint64_t perWord = 64 / width;
    const std::uint64_t bytes = ((std::uint64_t{1} << bits) + perWord - 1) / perWord * 8;
    if (bytes > memory) {
      result.limit = SyncResult::Limit::Memory;
      result.width = width;
      result.needed = bytes;
      result.error = "the labels need more memory than this process may use";
      return result;
    }
    PackedArray label(bits, width);
    std::mutex lock;
    std::map<Code, std::uint64_t> labelOf; // smallest state -> label
    std::vector<std::vector<Code>> cycles; // by label - 1
    std::uint64_t listed = 0;              // states of the cycles
    std::atomic<bool> overflow{false}, tooMany{false};
    std::vector<std::vector<std::uint64_t>> counts(threads);
    overStarts(starts, threads, [&](unsigned t, std::uint64_t first, std::uint64_t last) {
      std::vector<Code> path;
      std::vector<std::uint64_t> &count = counts[t];
      for (std::uint64_t j = first; j < last && !overflow.load(std::memory_order_relaxed) &&
                                    !tooMany.load(std::memory_order_relaxed);
           ++j) {
        const Code x = identity ? j : space.start(j);
        std::uint64_t l = label.get(x);
        if (l == 0) {
          // Follow the trajectory until a labelled state, or until Brent's
          // hare meets the tortoise: then the cycle is new to this walk.
          path.assign(1, x);
          bool retrace = false;
          Code tortoise = x, hare = space.syncNext(x);
          std::uint64_t power = 1, lambda = 1;
          for (;;) {
            if ((l = label.get(hare)) != 0)
              break;
            if (hare == tortoise) {
              // Its length and smallest state first: a cycle too long to
              // keep is refused before its states are.
              std::uint64_t length = 1;
              Code smallest = hare;
              for (Code y = space.syncNext(hare); y != hare; y = space.syncNext(y)) {
                ++length;
                smallest = std::min(smallest, y);
              }
              std::lock_guard<std::mutex> hold(lock);
              auto it = labelOf.find(smallest);
              if (it != labelOf.end()) {
                l = it->second;
              } else if (length > maxStates - listed) {
                tooMany = true;
              } else if (cycles.size() + 1 <= maxLabel) {
                std::vector<Code> cycle;
                cycle.reserve(length);
                Code y = smallest;
                do {
                  cycle.push_back(y);
                  y = space.syncNext(y);
                } while (y != smallest);
                l = cycles.size() + 1;
                labelOf.emplace(smallest, l);
                cycles.push_back(std::move(cycle));
                listed += length;
              } else {
                overflow = true;
              }
              break;
            }
            if (path.size() < pathCap)
              path.push_back(hare);
            else
              retrace = true;
            if (power == lambda) {
              tortoise = hare;
              power *= 2;
              lambda = 0;
            }
            hare = space.syncNext(hare);
            ++lambda;
          }
          if (l == 0)
            break;
          if (retrace) {
            // Every state from x on takes l, up to the first that has it.
            for (Code y = x; label.orIn(y, l) == 0; y = space.syncNext(y)) {
            }
          } else {
            for (Code y : path)
              label.orIn(y, l);
          }
        }
        if (count.size() <= l)
          count.resize(l + 1, 0);
        ++count[l];
      }
    });
    if (tooMany) {
      result.limit = SyncResult::Limit::States;
      result.error = "the attractors hold more than " + std::to_string(maxStates) + " states";
      return result;
    }
    if (overflow)
      continue;
    // By smallest state; basins summed over the threads.
    for (const auto &[front, l] : labelOf) {
      SyncAttractor a{std::move(cycles[l - 1]), 0};
      for (const auto &count : counts)
        if (l < count.size())
          a.basin += count[l];
      result.attractors.push_back(std::move(a));
    }
    return result;
  }
  result.error = "more than 2^32 - 1 attractors";
  return result;
}

} // namespace smc::engine::analysis
