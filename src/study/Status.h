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
// The line's control characters (file text it quotes) are written visibly
// (visibleLine).
int fail(const std::string &line);

// line with its control characters spelt out, so that text quoted from a
// file cannot move the cursor or end the line on a terminal: \r, \n, \b,
// \f, \v, \a and \e by those names, every other byte below 0x20 and DEL
// as \xHH. Tabs and every byte from 0x80 (UTF-8) are kept.
std::string visibleLine(const std::string &line);

} // namespace smc::cli

#endif
