// Output helpers shared by the driver.
#include "Output.h"

#include <cstdlib>
#include <iostream>

namespace smc {

void fail(const std::string &line) {
  std::cerr << line << std::endl;
  std::exit(1);
}

} // namespace smc
