// The ordered, windowed parallel sampler (Sampler.h). Block b goes to slot
// b mod window; a thread may claim block b only once block b - window has
// been consumed, so a slot is never written while the consumer reads it.
// The consumer runs on the calling thread, outside the lock.
#include "Sampler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace smc::engine {

namespace {

struct Slot {
  std::vector<std::uint8_t> outcomes;
  std::uint64_t block = 0;
  std::size_t count = 0;
  bool ready = false;
};

struct Shared {
  std::mutex mutex;
  std::condition_variable space;   // a slot was freed, or stop
  std::condition_variable filled;  // a block is ready
  std::vector<Slot> slots;
  std::uint64_t nextBlock = 0;     // the next block to claim
  std::uint64_t consumed = 0;      // blocks consumed so far
  std::uint64_t blocks = 0;        // blocks in the run
  std::atomic<bool> stop{false};
};

void work(Shared &sh, const SamplerConfig &config, const SampleFactory &factory) {
  SampleFunction outcome = factory();
  const std::uint64_t window = sh.slots.size();
  for (;;) {
    std::uint64_t b;
    {
      std::unique_lock<std::mutex> lock(sh.mutex);
      sh.space.wait(lock, [&] {
        return sh.stop.load() || sh.nextBlock >= sh.blocks || sh.nextBlock < sh.consumed + window;
      });
      if (sh.stop.load() || sh.nextBlock >= sh.blocks)
        return;
      b = sh.nextBlock++;
    }
    Slot &slot = sh.slots[b % window];
    const std::uint64_t first = b * config.block;
    std::uint64_t last = first + config.block;
    if (last > config.maxSamples || last < first)
      last = config.maxSamples;
    std::size_t count = 0;
    for (std::uint64_t i = first; i < last; ++i) {
      if (sh.stop.load(std::memory_order_relaxed) ||
          (config.cancel && config.cancel->load(std::memory_order_acquire)))
        break;
      slot.outcomes[count++] = outcome(i) ? 1 : 0;
    }
    {
      std::lock_guard<std::mutex> lock(sh.mutex);
      slot.block = b;
      slot.count = count;
      slot.ready = true;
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
  std::uint64_t window = c.window ? c.window : 4u * c.threads;
  Shared sh;
  sh.blocks = c.maxSamples / c.block + (c.maxSamples % c.block ? 1 : 0);
  if (sh.blocks < window)
    window = sh.blocks ? sh.blocks : 1;
  sh.slots.resize(window);
  for (Slot &s : sh.slots)
    s.outcomes.resize(c.block);

  std::vector<std::thread> team;
  for (unsigned t = 0; t < c.threads; ++t)
    team.emplace_back(work, std::ref(sh), std::cref(c), std::cref(factory));

  for (std::uint64_t b = 0; b < sh.blocks; ++b) {
    Slot &slot = sh.slots[b % window];
    bool cancelled = false;
    {
      std::unique_lock<std::mutex> lock(sh.mutex);
      auto ready = [&] { return slot.ready && slot.block == b; };
      if (!c.cancel)
        sh.filled.wait(lock, ready);
      else
        // The flag is polled: a signal handler can set it but not notify.
        while (!(cancelled = c.cancel->load(std::memory_order_acquire)) &&
               !sh.filled.wait_for(lock, std::chrono::milliseconds(20), ready)) {
        }
      // A block that a worker cut short for the flag is never consumed:
      // the flag, set before the cut, is seen here.
      if (!cancelled && c.cancel)
        cancelled = c.cancel->load(std::memory_order_acquire);
    }
    if (cancelled) {
      result.cancelled = true;
      break;
    }
    bool more = consumer(b * c.block, slot.outcomes.data(), slot.count);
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
