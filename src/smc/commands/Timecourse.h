// `smc timecourse`: the command line of the time-course study
// (TimecourseStudy.h): the probability that each node is on (and each
// observed state formula holds) at every step of a run, all cells at once
// within ±D with probability at least C. Writes CSV (or JSON Lines) and, on
// request, an SVG chart of the curves with their bands.
#ifndef SMC_TIMECOURSE_H
#define SMC_TIMECOURSE_H

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "Distribution.h"
#include "TimecourseStudy.h"

namespace smc::cli {

// The study's request and what the command line adds: the outputs.
struct TimecourseOptions {
  TimecourseRequest request;
  std::optional<std::string> output, svg;
  bool json = false;
};

CLI::App *addTimecourseCommand(CLI::App &app, TimecourseOptions &options);

// Runs the command: 0; 3 when --max-samples stopped it before the bound's
// sample count (the coverage is then not promised); 1 after one error line.
int timecourse(const TimecourseOptions &options, const Distribution &distribution);

} // namespace smc::cli

#endif
