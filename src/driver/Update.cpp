// The update pass shared by the sampling loops.
#include "Update.h"

#include "Output.h"
#include "StatusLine.h"

namespace smc {

// Makes one pass over the tests with the cumulative counts, handing each new decision to the
// writer as it falls, then erases the status or shows it with the number decided so far.
bool updatePass(std::vector<Test *> &tests, unsigned long n, unsigned long x,
                ResultWriter &writer) {
  bool allDecided = true;
  int decided = 0;
  for (Test *test : tests) {
    // Tests decided in an earlier pass are only counted, so no decision is written twice.
    if (test->verdict() != Verdict::Undecided) {
      ++decided;
      continue;
    }
    if (test->update(n, x) != Verdict::Undecided) {
      eraseStatus();
      const std::string error = writer.decision(test->result());
      if (!error.empty())
        fail(error);
      ++decided;
    } else {
      allDecided = false;
    }
  }
  if (allDecided)
    eraseStatus();
  else
    showStatus(n, x, decided, static_cast<int>(tests.size()));
  return allDecided;
}

} // namespace smc
