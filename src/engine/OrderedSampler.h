// OrderedSampler: draws the outcomes of samples 0, 1, 2, ... on a team of threads
// and hands them to one consumer strictly in index order, in batches,
// until the consumer says stop or a sample limit is reached. Sample i's
// outcome must depend on i alone (its generator is FastRandom::forSample
// of the run's seed and i), so the consumer sees the same sequence for any
// number of threads. Threads claim blocks of consecutive indices and never
// run more than a window of blocks ahead of the consumer: memory stays
// bounded however many samples a run draws, and after a stop at most a
// window's worth of work is wasted. Outcomes drawn past a stop are never
// handed to the consumer. A cancel flag, set from anywhere (a signal
// handler), ends a run within a fraction of a second even while the
// consumer waits for a slow block.
#ifndef SMC_ORDEREDSAMPLER_H
#define SMC_ORDEREDSAMPLER_H

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>

namespace smc::engine {

struct SamplerConfig {
  unsigned threads = 1;
  // No sample index at or above this is drawn.
  std::uint64_t maxSamples = std::numeric_limits<std::uint64_t>::max();
  // Samples per block, the unit of work and of the consumer's batches.
  std::uint32_t block = 256;
  // Adaptive: each block is as long as about 2 ms of work at the latest
  // measured cost per sample (the first ones 16 samples), at most `block`.
  // Cheap samples then cost little locking, expensive ones waste little
  // work after a stop; the sequence of outcomes is the same either way.
  bool adaptive = false;
  // Blocks drawn but not yet consumed, at most; 0: four per thread (16
  // with adaptive blocks).
  std::uint32_t window = 0;
  // When set (and once it holds true), the run ends without consuming
  // anything further; the threads stop drawing at their next sample.
  const std::atomic<bool> *cancel = nullptr;
};

// One thread's sampling routine: the outcome of sample `index`, 0 or 1 for
// one property (or a small code of several outcomes: smc compare's bit 0 is
// model A's, bit 1 model B's).
using SampleFunction = std::function<std::uint8_t(std::uint64_t index)>;
// Called once in every thread to make that thread's routine, which may own
// the thread's scratch (a Simulator, a property monitor).
using SampleFactory = std::function<SampleFunction()>;
// Receives the outcomes of samples first .. first + count - 1;
// returns false to stop the run. A consumer that stops inside a batch has
// simply not consumed the rest of it.
using Consumer =
    std::function<bool(std::uint64_t first, const std::uint8_t *outcomes, std::size_t count)>;

struct SamplerResult {
  std::uint64_t delivered = 0;  // outcomes handed to the consumer
  bool stopped = false;         // the consumer said stop (else: maxSamples or cancel)
  bool cancelled = false;       // the cancel flag ended the run
};

SamplerResult runSampler(const SamplerConfig &config, const SampleFactory &factory,
                         const Consumer &consumer);

} // namespace smc::engine

#endif
