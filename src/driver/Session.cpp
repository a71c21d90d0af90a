// The session: batches from the sampler into the update pass.
#include "Sampler.h"

#include "Update.h"

namespace smc {

SessionOutcome runSession(std::vector<Test *> &tests, Sampler &sampler, ResultWriter &writer) {
  SessionOutcome outcome;
  for (;;) {
    const Batch batch = sampler.next();
    if (!batch.failure.empty()) {
      outcome.failure = batch.failure;
      return outcome;
    }
    outcome.samples += batch.samples;
    outcome.successes += batch.successes;
    if (updatePass(tests, outcome.samples, outcome.successes, writer)) {
      sampler.finish();
      outcome.decided = true;
      return outcome;
    }
  }
}

} // namespace smc
