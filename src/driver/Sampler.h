// A sampler draws the outcomes of a session in batches (serial: one sample;
// a team: one sample of each of its T threads; an MPI job: P*T), and the
// session feeds each batch, as cumulative counts, to the update pass until
// every test has decided. A sampler never ends the process on a tool's
// failure: it hands the failure over as the batch at which the run stops,
// and the program decides how to end.
#ifndef SMC_SAMPLER_H
#define SMC_SAMPLER_H

#include <string>
#include <vector>

#include "Test.h"
#include "ResultWriter.h"

namespace smc {

// One batch of outcomes: the samples and successes to add to the counts,
// or, when failure is not empty, the line of the failure that ends the run
// at this batch (nothing of the batch is counted).
struct Batch {
  unsigned long samples = 0;
  unsigned long successes = 0;
  std::string failure;
};

// What draws one sample after another for one thread of a sampler: sets
// held to whether the property held, and returns the error line of a
// failure, or an empty text.
class Drawer {
public:
  virtual ~Drawer() = default;
  virtual std::string draw(bool &held) = 0;
};

class Sampler {
public:
  virtual ~Sampler() = default;
  // Blocks until the next batch is complete, and returns it. After a
  // failure it is not called again.
  virtual Batch next() = 0;
  // Every test has decided: no sample starts any more, the samples still
  // running are ended and not counted, and the sampler's threads are
  // joined.
  virtual void finish() = 0;
  // The threads among which the process's processor time is divided in the
  // report, and the report's lines before the times.
  virtual int threads() const = 0;
  virtual std::vector<ReportField> reportFields() const = 0;
};

// How a session ended: every test decided, or a batch failed with failure,
// or the writer could not write a decision in full (writeError, its error
// line).
struct SessionOutcome {
  bool decided = false;
  unsigned long samples = 0;
  unsigned long successes = 0;
  std::string failure;
  std::string writeError;
};

// Feeds the sampler's batches, as cumulative counts, to the update pass
// (decisions go to the writer at once) until every test has decided, then
// finishes the sampler; or stops at the first failed batch or at a decision
// the writer could not write.
SessionOutcome runSession(std::vector<Test *> &tests, Sampler &sampler, ResultWriter &writer);

} // namespace smc

#endif
