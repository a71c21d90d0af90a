// Dump: the canonical text of a Network, one line per fact, that the
// shared table of reader cases (testsuite/data/bn-cases.txt) states and
// that both readers' test runners produce:
//   NAME = True|False|Random        every node, in column order
//   NAME* = EXPR                    every rule, in column order, as
//                                   and(..), or(..), not(..), True, False
//                                   and node names, parentheses dropped
//   @steps N / @scheme X / @noise Q / @noise NODE Q / @fix NODE 0|1
//                                   (nodes sorted), then a settings
//                                   file's initial values, NAME = VALUE
//                                   (nodes sorted)
// Numbers are written as Python's repr() writes floats.
#ifndef SMC_TEST_DUMP_H
#define SMC_TEST_DUMP_H

#include <string>

#include "FloatRepr.h"
#include "Network.h"

namespace smc::engine {

std::string dumpNetwork(const Network &net);
std::string dumpExpr(const Expr &e, const Network &net);

} // namespace smc::engine

#endif
