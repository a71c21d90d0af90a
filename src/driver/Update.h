// The update pass: the one walk over the tests that both sampling loops run
// after new samples have been counted.
#ifndef SMC_UPDATE_H
#define SMC_UPDATE_H

#include <vector>

#include "Test.h"

namespace smc {

// Feeds the cumulative counts (n samples, x successes) to every undecided
// test in file order, has each test that decides print its result line at
// once, and returns whether every test has now decided.
bool updatePass(std::vector<Test *> &tests, unsigned long n, unsigned long x);

} // namespace smc

#endif
