// The update pass shared by every program (UpdatePass.h).
#include "UpdatePass.h"

namespace smc {

PassOutcome updatePass(const std::vector<Test *> &tests, unsigned long n, unsigned long x,
                       ResultWriter &writer, StatusLine &status) {
  PassOutcome outcome;
  bool allDecided = true;
  for (Test *test : tests) {
    if (test->verdict() != Verdict::Undecided)
      continue;
    if (test->update(n, x) == Verdict::Undecided) {
      allDecided = false;
      continue;
    }
    status.erase();
    Result result = test->result();
    outcome.error = writer.decision(result);
    if (!outcome.error.empty())
      return outcome;
    outcome.decided.push_back(std::move(result));
  }
  if (allDecided)
    status.erase();
  outcome.allDecided = allDecided;
  return outcome;
}

} // namespace smc
