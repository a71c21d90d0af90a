// Output helpers shared by the driver.
#include "Output.h"

#include "StatusLine.h"
#include "Test.h"
#include "Tools.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>

namespace smc {

void fail(const std::string &line) {
  // In the parallel program several threads may fail in the same moment;
  // exit must run only once, so the first one writes its line and ends the
  // process while any later one waits for that end.
  static std::atomic<bool> ending(false);
  if (ending.exchange(true))
    for (;;)
      pause();
  settleCommands();
  eraseStatus();
  std::cerr << line << std::endl;
  endProcess(1);
}

} // namespace smc
