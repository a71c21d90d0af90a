// The exit statuses of every study and the one error line that ends one:
// the statuses that smc and smc_mpi return, whichever front end ran it.
#ifndef SMC_STATUS_H
#define SMC_STATUS_H

#include <string>

namespace smc::cli {

constexpr int statusDecided = 0;
constexpr int statusError = 1;
constexpr int statusUndecided = 3;

// Writes "smc: " and line on standard error, flushed, and returns the exit
// status of an error (1), so that a command ends with `return fail(line);`.
int fail(const std::string &line);

} // namespace smc::cli

#endif
