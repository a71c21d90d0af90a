// The timing report that ends a successful run.
#ifndef SMC_REPORT_H
#define SMC_REPORT_H

#include <ctime>

#include "ResultWriter.h"

namespace smc {

// The start of the timed part of a run: processor time and wall clock.
struct StartTimes {
  std::clock_t cpu;
  std::time_t wall;
};

StartTimes takeStartTimes();

// The closing report with the times since start: the processor time divided
// by threads (seconds) and the whole wall-clock seconds, and the final
// counts.
SessionReport finishReport(const StartTimes &start, int threads, unsigned long samples,
                           unsigned long successes);

} // namespace smc

#endif
