// One sample of `smc check`: a run of the compiled model on the sample's own
// generator (FastRandom::forSample of the run's seed and the sample's index),
// each state handed to the property's incremental monitor as it is made,
// the run cut as soon as the monitor knows the verdict, and never longer than
// the model's horizon or the monitor's. A PropertySample owns one thread's
// scratch (simulator and monitor); the benchmarks use it as the engine's
// side.
#ifndef SMC_SAMPLE_H
#define SMC_SAMPLE_H

#include <atomic>
#include <cstdint>

#include "FastRandom.h"
#include "Monitor.h"
#include "Program.h"
#include "Simulator.h"

namespace smc::cli {

class PropertySample {
public:
  // cancel, when given, is polled every few thousand steps, so that a run
  // of a very long horizon can be abandoned (its outcome is then
  // meaningless and must not be counted).
  PropertySample(const engine::Program &program, const bltl::Monitor &monitor, std::uint64_t seed,
                 const std::atomic<bool> *cancel = nullptr)
      : sim_(program), monitor_(monitor), seed_(seed), cancel_(cancel) {}

  // Whether the property holds on sample `index`.
  bool operator()(std::uint64_t index) {
    engine::FastRandom rng = engine::FastRandom::forSample(seed_, index);
    bltl::Monitor &m = monitor_;
    m.reset();
    const std::size_t horizon = m.horizon();
    bltl::Verdict v = bltl::Verdict::Unknown;
    sim_.run(rng, [&](std::uint64_t t, const std::uint8_t *state) {
      v = m.push(state);
      if (v != bltl::Verdict::Unknown || m.rows() >= horizon)
        return false;
      return (t & 4095u) != 4095u || !cancel_ || !cancel_->load(std::memory_order_relaxed);
    });
    if (v == bltl::Verdict::Unknown)
      v = m.finish();
    return v == bltl::Verdict::True;
  }

  // The same, handing every state the monitor reads (the initial one
  // first, up to the one that settles the verdict) to watch(state). Kept
  // apart from operator(): sharing one template with it slowed the plain
  // samples twofold (GCC 12 no longer inlined the run into it).
  template <class Watch> bool run(std::uint64_t index, Watch &&watch) {
    engine::FastRandom rng = engine::FastRandom::forSample(seed_, index);
    bltl::Monitor &m = monitor_;
    m.reset();
    const std::size_t horizon = m.horizon();
    bltl::Verdict v = bltl::Verdict::Unknown;
    sim_.run(rng, [&](std::uint64_t t, const std::uint8_t *state) {
      watch(state);
      v = m.push(state);
      if (v != bltl::Verdict::Unknown || m.rows() >= horizon)
        return false;
      return (t & 4095u) != 4095u || !cancel_ || !cancel_->load(std::memory_order_relaxed);
    });
    if (v == bltl::Verdict::Unknown)
      v = m.finish();
    return v == bltl::Verdict::True;
  }

private:
  engine::Simulator sim_;
  bltl::Monitor monitor_;
  std::uint64_t seed_;
  const std::atomic<bool> *cancel_;
};

} // namespace smc::cli

#endif
