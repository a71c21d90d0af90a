// Output helpers shared by the driver: every error is one flushed line on
// standard error followed by exit status 1.
#ifndef SMC_OUTPUT_H
#define SMC_OUTPUT_H

#include <string>

namespace smc {

// Writes the line and a newline to standard error, flushes, exits with 1.
[[noreturn]] void fail(const std::string &line);

} // namespace smc

#endif
