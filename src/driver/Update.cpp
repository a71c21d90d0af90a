// The update pass shared by the sampling loops.
#include "Update.h"

namespace smc {

bool updatePass(std::vector<Test *> &tests, unsigned long n, unsigned long x) {
  bool allDecided = true;
  for (Test *test : tests) {
    if (test->status != 0)
      continue;
    test->doTest(n, x);
    if (test->status != 0)
      test->printResult();
    else
      allDecided = false;
  }
  return allDecided;
}

} // namespace smc
