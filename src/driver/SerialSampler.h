// The serial sampler of smcrun: one sample per batch, drawn by one drawer
// in the calling thread; the counts reach the tests after every sample.
#ifndef SMC_SERIAL_SAMPLER_H
#define SMC_SERIAL_SAMPLER_H

#include <memory>

#include "Sampler.h"

namespace smc {

class SerialSampler : public Sampler {
public:
  explicit SerialSampler(std::unique_ptr<Drawer> drawer) : drawer_(std::move(drawer)) {}

  Batch next() override {
    Batch batch;
    bool held = false;
    batch.failure = drawer_->draw(held);
    if (batch.failure.empty()) {
      batch.samples = 1;
      batch.successes = held ? 1 : 0;
    }
    return batch;
  }
  // Nothing runs between two batches.
  void finish() override {}
  int threads() const override { return 1; }
  std::vector<ReportField> reportFields() const override { return {}; }

private:
  std::unique_ptr<Drawer> drawer_;
};

} // namespace smc

#endif
