// The timing report.
#include "Report.h"

#include <iostream>

namespace smc {

StartTimes takeStartTimes() {
  StartTimes start;
  start.wall = std::time(nullptr);
  start.cpu = std::clock();
  return start;
}

void printElapsed(const StartTimes &start, int threads) {
  const double cpu = static_cast<double>(std::clock() - start.cpu) /
                     (static_cast<double>(threads) * CLOCKS_PER_SEC);
  std::cout << "Elapsed cpu time: " << cpu << std::endl;
  std::cout << "Elapsed wall time: " << static_cast<long long>(std::time(nullptr) - start.wall)
            << std::endl;
}

} // namespace smc
