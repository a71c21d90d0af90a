// The live status line on a terminal's standard error.
#include "StatusLine.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace smc {

namespace {

using Clock = std::chrono::steady_clock;

struct State {
  // Asked once, when state() is first called; redirecting standard error later is not noticed.
  bool enabled = isatty(STDERR_FILENO) == 1;
  bool shown = false;
  bool started = false;
  Clock::time_point start;
  Clock::time_point last;
};

State &state() {
  static State s;
  return s;
}

} // namespace

std::string statusText(unsigned long samples, unsigned long successes, double perSecond,
                       int decided, int total) {
  char text[160];
  std::snprintf(text, sizeof text, "samples %lu, successes %lu, %.1f samples/s, decided %d/%d",
                samples, successes, perSecond, decided, total);
  return text;
}

void showStatus(unsigned long samples, unsigned long successes, int decided, int total) {
  State &s = state();
  if (!s.enabled)
    return;
  const Clock::time_point now = Clock::now();
  if (!s.started) {
    // The rate is measured from the first counted samples on.
    s.started = true;
    s.start = now;
    // The first call draws nothing and only starts both clocks, so the earliest redraw comes 250
    // ms later.
    s.last = now;
    return;
  }
  // A skipped call loses nothing, because the counts passed in are totals and the next redraw
  // shows them in full.
  if (now - s.last < std::chrono::milliseconds(250))
    return;
  s.last = now;
  const double seconds = std::chrono::duration<double>(now - s.start).count();
  const double rate = seconds > 0 ? static_cast<double>(samples) / seconds : 0.0;
  // The carriage return and the clear-to-end code wipe the old text, so a shorter line leaves no
  // remains. No newline follows, which keeps the cursor on this line for eraseStatus.
  const std::string line = "\r\033[K" + statusText(samples, successes, rate, decided, total);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  s.shown = true;
}

void eraseStatus() {
  State &s = state();
  // shown is set only after a redraw, so no control characters reach standard error when it is not
  // a terminal.
  if (!s.shown)
    return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  s.shown = false;
}

} // namespace smc
