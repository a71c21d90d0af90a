// The ordered parallel sampler: the consumer sees the same outcomes in the
// same order for any number of threads, a stop inside a batch ends the run
// with nothing of it consumed later, the threads never run more than the
// window ahead of the consumer, a sample limit ends a run exactly, and the
// cancel flag ends an endless run (even one whose samples never finish a
// block) without handing over a block cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "FastRandom.h"
#include "OrderedSampler.h"

namespace {

using namespace smc::engine;

bool outcomeOf(std::uint64_t seed, std::uint64_t i) {
  FastRandom rng = FastRandom::forSample(seed, i);
  // A little work of varying length, so threads finish out of order.
  int rounds = static_cast<int>(rng.getrandbits(6));
  double x = 0;
  for (int k = 0; k < rounds; ++k)
    x += rng.random();
  return rng.random() < 0.3 || x > 1e9;
}

struct Record {
  std::vector<std::uint8_t> consumed;  // outcomes, in the order seen
  std::uint64_t expectedNext = 0;
  bool inOrder = true;
  std::uint64_t successes = 0;
};

// Consumes until `target` successes (a sequential rule that decides inside
// a batch); returns what it saw.
Record runUntil(unsigned threads, std::uint64_t seed, std::uint64_t target,
                std::atomic<std::uint64_t> *maxIndex, SamplerConfig config = {}) {
  Record rec;
  config.threads = threads;
  std::atomic<unsigned> made{0};
  SampleFactory factory = [&]() -> SampleFunction {
    ++made;
    return [seed, maxIndex](std::uint64_t i) {
      if (maxIndex) {
        std::uint64_t seen = maxIndex->load();
        while (i > seen && !maxIndex->compare_exchange_weak(seen, i)) {
        }
      }
      return outcomeOf(seed, i);
    };
  };
  Consumer consumer = [&](std::uint64_t first, const std::uint8_t *o, std::size_t n) {
    if (first != rec.expectedNext)
      rec.inOrder = false;
    rec.expectedNext = first + n;
    for (std::size_t k = 0; k < n; ++k) {
      rec.consumed.push_back(o[k]);
      rec.successes += o[k];
      if (rec.successes == target)
        return false;
    }
    return true;
  };
  SamplerResult r = runSampler(config, factory, consumer);
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(made.load(), threads);
  return rec;
}

TEST(Sampler, SameSequenceForAnyNumberOfThreads) {
  for (std::uint64_t seed : {1u, 77u}) {
    Record one = runUntil(1, seed, 3000, nullptr);
    ASSERT_TRUE(one.inOrder);
    ASSERT_EQ(one.successes, 3000u);
    // The consumed outcomes are those of samples 0, 1, 2, ... themselves.
    for (std::size_t i = 0; i < one.consumed.size(); ++i)
      ASSERT_EQ(one.consumed[i], outcomeOf(seed, i) ? 1 : 0) << i;
    for (unsigned threads : {2u, 4u, 15u}) {
      for (bool adaptive : {false, true}) {
        SCOPED_TRACE(std::to_string(threads) + (adaptive ? " threads, adaptive blocks" : " threads"));
        SamplerConfig config;
        config.adaptive = adaptive;
        Record many = runUntil(threads, seed, 3000, nullptr, config);
        EXPECT_TRUE(many.inOrder);
        EXPECT_EQ(many.consumed, one.consumed);
      }
    }
  }
}

TEST(Sampler, ThreadsStayWithinTheWindowAndStopAfterTheConsumer) {
  SamplerConfig config;
  config.block = 16;
  config.window = 3;
  for (unsigned threads : {1u, 4u, 15u}) {
    SCOPED_TRACE(threads);
    std::atomic<std::uint64_t> maxIndex{0};
    Record rec = runUntil(threads, 5, 400, &maxIndex, config);
    const std::uint64_t stopAt = rec.consumed.size() - 1;
    const std::uint64_t stopBlock = stopAt / config.block;
    // No block beyond the window past the consumer's block was started.
    EXPECT_LT(maxIndex.load(), (stopBlock + config.window + 1) * config.block);
    EXPECT_GE(maxIndex.load(), stopAt);
  }
}

TEST(Sampler, SampleLimitEndsTheRunExactly) {
  for (std::uint64_t limit : {0u, 1u, 999u, 1024u}) {
    for (unsigned threads : {1u, 3u}) {
      SCOPED_TRACE(std::to_string(limit) + " samples, " + std::to_string(threads) + " threads");
      SamplerConfig config;
      config.threads = threads;
      config.maxSamples = limit;
      config.block = 64;
      std::uint64_t seen = 0, calls = 0;
      SamplerResult r = runSampler(
          config,
          [] { return SampleFunction([](std::uint64_t i) { return outcomeOf(3, i); }); },
          [&](std::uint64_t first, const std::uint8_t *, std::size_t n) {
            EXPECT_EQ(first, seen);
            seen += n;
            ++calls;
            return true;
          });
      EXPECT_FALSE(r.stopped);
      EXPECT_EQ(r.delivered, limit);
      EXPECT_EQ(seen, limit);
      EXPECT_EQ(calls, (limit + 63) / 64);
    }
  }
}

// Adaptive blocks tile the indices up to the limit exactly, whatever their
// lengths, none longer than the configured block.
TEST(Sampler, AdaptiveBlocksTileTheIndicesUpToTheLimit) {
  for (std::uint64_t limit : {0u, 1u, 5000u, 100000u}) {
    for (unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(std::to_string(limit) + " samples, " + std::to_string(threads) + " threads");
      SamplerConfig config;
      config.threads = threads;
      config.maxSamples = limit;
      config.block = 4096;
      config.adaptive = true;
      std::uint64_t seen = 0, longest = 0;
      SamplerResult r = runSampler(
          config,
          [] { return SampleFunction([](std::uint64_t i) { return outcomeOf(4, i); }); },
          [&](std::uint64_t first, const std::uint8_t *o, std::size_t n) {
            EXPECT_EQ(first, seen);
            for (std::size_t k = 0; k < n; ++k)
              EXPECT_EQ(o[k], outcomeOf(4, first + k) ? 1 : 0);
            seen += n;
            longest = std::max<std::uint64_t>(longest, n);
            return true;
          });
      EXPECT_FALSE(r.stopped);
      EXPECT_EQ(seen, limit);
      EXPECT_EQ(r.delivered, limit);
      EXPECT_LE(longest, config.block);
    }
  }
}

TEST(Sampler, CancelEndsAnEndlessRun) {
  for (unsigned threads : {1u, 4u}) {
    for (bool slow : {false, true}) {
      SCOPED_TRACE(std::to_string(threads) + (slow ? " threads, slow samples" : " threads"));
      std::atomic<bool> cancel{false};
      SamplerConfig config;
      config.threads = threads;
      config.block = 32;
      config.cancel = &cancel;
      // Slow samples take until the flag is up, so the consumer waits for
      // a block that only the flag ends.
      SampleFactory factory = [&]() -> SampleFunction {
        return [&cancel, slow](std::uint64_t i) {
          while (slow && !cancel.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return outcomeOf(9, i);
        };
      };
      std::uint64_t seen = 0;
      std::thread raise([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel.store(true);
      });
      SamplerResult r = runSampler(config, factory,
                                   [&](std::uint64_t first, const std::uint8_t *, std::size_t n) {
                                     EXPECT_EQ(first, seen);
                                     EXPECT_EQ(n, config.block);
                                     seen += n;
                                     return true;
                                   });
      raise.join();
      EXPECT_TRUE(r.cancelled);
      EXPECT_FALSE(r.stopped);
      EXPECT_EQ(r.delivered, seen);
      // A block cut short by the flag is never handed over.
      if (slow) {
        EXPECT_EQ(seen, 0u);
      }
    }
  }
}

} // namespace
