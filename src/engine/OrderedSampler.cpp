// The ordered, windowed parallel sampler (OrderedSampler.h). Block b goes to slot
// b mod window; a thread may claim block b only once block b - window has
// been consumed, so a slot is never written while the consumer reads it.
// A block is a run of consecutive indices whose first index and length are
// fixed when it is claimed (under the lock), so blocks tile the indices in
// claim order whatever their lengths. The consumer runs on the calling
// thread, outside the lock.
#include "OrderedSampler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Team.h"

namespace smc::engine {

namespace {

// An adaptive block aims at this much work.
constexpr double blockSeconds = 2e-3;
// The first adaptive blocks, before any has been timed.
constexpr std::uint64_t firstAdaptiveBlock = 16;

struct Slot {
  std::vector<std::uint8_t> outcomes;
  std::uint64_t block = 0;
  std::uint64_t first = 0;
  std::size_t count = 0;
  bool ready = false;
};

struct Shared {
  std::mutex mutex;
  std::condition_variable space;   // a slot was freed, or stop
  std::condition_variable filled;  // a block is ready
  std::vector<Slot> slots;
  std::uint64_t nextBlock = 0;     // the next block to claim
  std::uint64_t nextIndex = 0;     // its first index
  bool exhausted = false;          // every index below the limit is claimed
  std::uint64_t consumed = 0;      // blocks consumed so far
  double secondsPerSample = 0;     // adaptive: the latest measure, 0 for none
  std::atomic<bool> stop{false};
};

// The length of the next block (lock held).
std::uint64_t nextLength(const Shared &sh, const SamplerConfig &config) {
  if (!config.adaptive)
    return config.block;
  if (sh.secondsPerSample <= 0)
    return std::min<std::uint64_t>(firstAdaptiveBlock, config.block);
  const double n = blockSeconds / sh.secondsPerSample;
  return n >= config.block ? config.block
                           : std::max<std::uint64_t>(static_cast<std::uint64_t>(n), 1);
}

void work(Shared &sh, const SamplerConfig &config, const SampleFactory &factory) {
  SampleFunction outcome = factory();
  const std::uint64_t window = sh.slots.size();
  for (;;) {
    std::uint64_t b, first, length;
    {
      std::unique_lock<std::mutex> lock(sh.mutex);
      sh.space.wait(lock, [&] {
        return sh.stop.load() || sh.exhausted || sh.nextBlock < sh.consumed + window;
      });
      if (sh.stop.load() || sh.exhausted)
        return;
      b = sh.nextBlock++;
      first = sh.nextIndex;
      length = std::min(nextLength(sh, config), config.maxSamples - first);
      sh.nextIndex += length;
      sh.exhausted = sh.nextIndex >= config.maxSamples;
    }
    Slot &slot = sh.slots[b % window];
    if (slot.outcomes.size() < length)
      slot.outcomes.resize(length);
    const auto start = std::chrono::steady_clock::now();
    std::size_t count = 0;
    for (std::uint64_t i = first; i < first + length; ++i) {
      if (sh.stop.load(std::memory_order_relaxed) ||
          (config.cancel && config.cancel->load(std::memory_order_acquire)))
        break;
      slot.outcomes[count++] = outcome(i);
    }
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    {
      std::lock_guard<std::mutex> lock(sh.mutex);
      slot.block = b;
      slot.first = first;
      slot.count = count;
      slot.ready = true;
      if (count > 0)
        sh.secondsPerSample = took / static_cast<double>(count);
    }
    sh.filled.notify_one();
  }
}

} // namespace

SamplerResult runSampler(const SamplerConfig &config, const SampleFactory &factory,
                         const Consumer &consumer) {
  SamplerResult result;
  SamplerConfig c = config;
  if (c.threads == 0)
    c.threads = 1;
  if (c.block == 0)
    c.block = 1;
  // Adaptive blocks are short in time (2 ms), so the window holds more of
  // them: a thread that the system holds back for a few milliseconds must
  // not stall the others (with four per thread, 15 threads on a busy
  // machine drew at times a tenth of what 8 did).
  std::uint64_t window = c.window ? c.window : (c.adaptive ? 16u : 4u) * c.threads;
  Shared sh;
  sh.exhausted = c.maxSamples == 0;
  // No more slots than the run can have blocks.
  const std::uint64_t minimum = c.adaptive ? 1 : c.block;
  const std::uint64_t most = c.maxSamples / minimum + (c.maxSamples % minimum ? 1 : 0);
  if (most < window)
    window = most ? most : 1;
  sh.slots.resize(window);
  if (!c.adaptive)
    for (Slot &s : sh.slots)
      s.outcomes.resize(c.block);

  std::vector<std::thread> team;
  startTeam(
      team, 0, c.threads,
      [&](unsigned) { return std::thread(work, std::ref(sh), std::cref(c), std::cref(factory)); },
      [&] {
        {
          std::lock_guard<std::mutex> lock(sh.mutex);
          sh.stop.store(true);
        }
        sh.space.notify_all();
      });

  for (std::uint64_t b = 0;; ++b) {
    Slot &slot = sh.slots[b % window];
    bool cancelled = false, ready = false;
    {
      std::unique_lock<std::mutex> lock(sh.mutex);
      auto ready_ = [&] { return slot.ready && slot.block == b; };
      // Block b will never come once every index is claimed by earlier ones.
      auto done = [&] { return ready_() || (sh.exhausted && b >= sh.nextBlock); };
      if (!c.cancel)
        sh.filled.wait(lock, done);
      else
        // The flag is polled: a signal handler can set it but not notify.
        while (!(cancelled = c.cancel->load(std::memory_order_acquire)) &&
               !sh.filled.wait_for(lock, std::chrono::milliseconds(20), done)) {
        }
      // A block that a worker cut short for the flag is never consumed:
      // the flag, set before the cut, is seen here.
      if (!cancelled && c.cancel)
        cancelled = c.cancel->load(std::memory_order_acquire);
      ready = ready_();
    }
    if (cancelled) {
      result.cancelled = true;
      break;
    }
    if (!ready)
      break;
    bool more = consumer(slot.first, slot.outcomes.data(), slot.count);
    result.delivered += slot.count;
    {
      std::lock_guard<std::mutex> lock(sh.mutex);
      slot.ready = false;
      sh.consumed = b + 1;
      if (!more)
        sh.stop.store(true);
    }
    sh.space.notify_all();
    if (!more) {
      result.stopped = true;
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(sh.mutex);
    sh.stop.store(true);
  }
  sh.space.notify_all();
  for (std::thread &t : team)
    t.join();
  return result;
}

} // namespace smc::engine
