// The update pass: the one walk over the tests that every sampling loop
// runs after new samples have been counted.
#ifndef SMC_UPDATE_H
#define SMC_UPDATE_H

#include <vector>

#include "Test.h"
#include "Writer.h"

namespace smc {

// Feeds the cumulative counts (n samples, x successes) to every undecided
// test in file order, hands each decision to the writer at once, and returns
// whether every test has now decided. A decision that the writer cannot
// write in full ends the run with the writer's error line (fail).
bool updatePass(std::vector<Test *> &tests, unsigned long n, unsigned long x,
                ResultWriter &writer);

} // namespace smc

#endif
