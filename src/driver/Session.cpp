// The session: batches from the sampler into the update pass.
#include "Sampler.h"

#include "Output.h"
#include "UpdatePass.h"

namespace smc {

SessionOutcome runSession(std::vector<Test *> &tests, Sampler &sampler, ResultWriter &writer) {
  SessionOutcome outcome;
  for (;;) {
    const Batch batch = sampler.next();
    // Tested before the counts are touched, so the outcome keeps the totals of the batches before
    // the failed one.
    if (!batch.failure.empty()) {
      outcome.failure = batch.failure;
      return outcome;
    }
    outcome.samples += batch.samples;
    outcome.successes += batch.successes;
    PassOutcome pass =
        updatePass(tests, outcome.samples, outcome.successes, writer, statusLine());
    if (!pass.error.empty()) {
      outcome.writeError = pass.error;
      return outcome;
    }
    if (pass.allDecided) {
      // Only this exit finishes the sampler; after a failure or a write error the caller gets it
      // back unfinished, with the error text in the outcome.
      sampler.finish();
      outcome.decided = true;
      return outcome;
    }
    statusLine().show(outcome.samples, outcome.successes, tests);
  }
}

} // namespace smc
