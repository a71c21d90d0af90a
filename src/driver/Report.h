// The timing report that ends a successful run.
#ifndef SMC_REPORT_H
#define SMC_REPORT_H

#include <ctime>

namespace smc {

// The start of the timed part of a run: processor time and wall clock.
struct StartTimes {
  std::clock_t cpu;
  std::time_t wall;
};

StartTimes takeStartTimes();

// Writes "Elapsed cpu time: " with the processor time since start divided
// by threads (seconds, default number format), then "Elapsed wall time: "
// with the whole wall-clock seconds since start.
void printElapsed(const StartTimes &start, int threads);

} // namespace smc

#endif
