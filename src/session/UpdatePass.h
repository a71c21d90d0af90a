// The update pass: the one walk over the tests that every program runs
// after new samples have been counted. It never ends the process: what
// happened is its value.
#ifndef SMC_UPDATEPASS_H
#define SMC_UPDATEPASS_H

#include <string>
#include <vector>

#include "ResultWriter.h"
#include "StatusLine.h"
#include "Test.h"

namespace smc {

struct PassOutcome {
  // Every test has decided (after this pass or before it).
  bool allDecided = false;
  // The writer's error line for a decision it could not write in full; the
  // pass stops there and the run must end with it.
  std::string error;
  // The results of the tests that decided in this pass, in test order.
  std::vector<Result> decided;
};

// Feeds the cumulative counts (n samples, x successes) to every undecided
// test in order and hands each decision to the writer at once, the status
// line erased before it; the line is erased too once every test has
// decided. Drawing the status line is the caller's.
PassOutcome updatePass(const std::vector<Test *> &tests, unsigned long n, unsigned long x,
                       ResultWriter &writer, StatusLine &status);

} // namespace smc

#endif
