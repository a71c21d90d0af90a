// The timing report.
#include "Report.h"

namespace smc {

StartTimes takeStartTimes() {
  StartTimes start;
  start.wall = std::time(nullptr);
  start.cpu = std::clock();
  return start;
}

SessionReport finishReport(const StartTimes &start, int threads, unsigned long samples,
                           unsigned long successes) {
  SessionReport report;
  report.samples = samples;
  report.successes = successes;
  // std::clock counts the processor time of the whole process, all its threads together, so
  // dividing by threads gives the mean per thread: 8 processor seconds used by 4 threads are
  // reported as 2.0.
  report.cpuSeconds = static_cast<double>(std::clock() - start.cpu) /
                      (static_cast<double>(threads) * CLOCKS_PER_SEC);
  report.wallSeconds = static_cast<long long>(std::time(nullptr) - start.wall);
  return report;
}

} // namespace smc
