// The error line of a study (see Status.h).
#include "Status.h"

#include <cstdio>

namespace smc::cli {

int fail(const std::string &line) {
  std::fprintf(stderr, "smc: %s\n", line.c_str());
  std::fflush(stderr);
  return statusError;
}

} // namespace smc::cli
