// The live status line: while sampling, when standard error is a terminal,
// one line there shows how far the run is. It is redrawn at most four times
// a second and erased before every result line and every error line, so the
// output itself never changes; when it is not enabled (standard error is
// not a terminal, or a process that does not write) it writes nothing.
//
// Two texts, one per kind of program, both measured from the start of
// sampling: the driver programs show the counts, the rate and how many tests
// have decided; smc shows the samples, the rate, the elapsed time, the
// running estimate and, when an undecided test knows its sample size in
// advance (Test::plannedSamples), the time left at the present rate.
#ifndef SMC_STATUSLINE_H
#define SMC_STATUSLINE_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Test.h"

namespace smc {

enum class StatusStyle {
  // Starts its clock at the first counted samples (the tools' start-up is
  // not in the rate).
  Counts,
  // Starts its clock when the line is made, at the start of sampling.
  Estimate,
};

// The text of the driver programs' line, without control characters.
std::string statusText(unsigned long samples, unsigned long successes, double perSecond,
                       int decided, int total);

// The text of smc's line, without control characters. needed: the sample
// count the slowest undecided test with a planned size will stop at.
std::string progressText(std::uint64_t samples, std::uint64_t successes, double seconds,
                         std::optional<std::uint64_t> needed);

// The largest planned sample count among the undecided tests, if any has
// one.
std::optional<std::uint64_t> samplesNeeded(const std::vector<Test *> &tests);

class StatusLine {
public:
  StatusLine(bool enabled, StatusStyle style);
  // Whether standard error is a terminal.
  static bool terminal();
  // Redraws the line if enabled and the last redraw is old enough; the
  // tests are looked at only then.
  void show(std::uint64_t samples, std::uint64_t successes, const std::vector<Test *> &tests);
  // Erases the line if it is on the screen.
  void erase();

private:
  using Clock = std::chrono::steady_clock;
  bool enabled;
  StatusStyle style;
  bool started = false;
  bool shown = false;
  Clock::time_point start, last;
};

} // namespace smc

#endif
