// The update pass shared by the sampling loops.
#include "Update.h"

#include "StatusLine.h"

namespace smc {

bool updatePass(std::vector<Test *> &tests, unsigned long n, unsigned long x) {
  bool allDecided = true;
  int decided = 0;
  for (Test *test : tests) {
    if (test->status != 0) {
      ++decided;
      continue;
    }
    test->doTest(n, x);
    if (test->status != 0) {
      eraseStatus();
      test->printResult();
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
