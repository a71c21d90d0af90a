// The live status line on a terminal's standard error (StatusLine.h).
#include "StatusLine.h"

#include <unistd.h>

#include <cstdio>

namespace smc {

namespace {

std::string clock(double seconds) {
  const long long s = static_cast<long long>(seconds);
  char text[64];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

} // namespace

std::string statusText(unsigned long samples, unsigned long successes, double perSecond,
                       int decided, int total) {
  char text[160];
  std::snprintf(text, sizeof text, "samples %lu, successes %lu, %.1f samples/s, decided %d/%d",
                samples, successes, perSecond, decided, total);
  return text;
}

std::string progressText(std::uint64_t samples, std::uint64_t successes, double seconds,
                         std::optional<std::uint64_t> needed) {
  const double rate = seconds > 0 ? static_cast<double>(samples) / seconds : 0.0;
  char text[200];
  int k = std::snprintf(text, sizeof text, "samples %llu, %.3g/s, %s elapsed, estimate %.4f",
                        static_cast<unsigned long long>(samples), rate, clock(seconds).c_str(),
                        samples ? static_cast<double>(successes) / static_cast<double>(samples)
                                : 0.0);
  if (needed && *needed > samples && rate > 0 && k > 0 && k < static_cast<int>(sizeof text))
    std::snprintf(text + k, sizeof text - static_cast<std::size_t>(k), ", %s left",
                  clock(static_cast<double>(*needed - samples) / rate).c_str());
  return text;
}

std::optional<std::uint64_t> samplesNeeded(const std::vector<Test *> &tests) {
  std::optional<std::uint64_t> needed;
  for (const Test *t : tests)
    if (t->verdict() == Verdict::Undecided)
      if (const std::optional<std::uint64_t> planned = t->plannedSamples())
        if (!needed || *planned > *needed)
          needed = planned;
  return needed;
}

StatusLine::StatusLine(bool enabled, StatusStyle style) : enabled(enabled), style(style) {
  if (style == StatusStyle::Estimate) {
    started = true;
    start = last = Clock::now();
  }
}

bool StatusLine::terminal() { return isatty(STDERR_FILENO) == 1; }

void StatusLine::show(std::uint64_t samples, std::uint64_t successes,
                      const std::vector<Test *> &tests) {
  if (!enabled)
    return;
  const Clock::time_point now = Clock::now();
  if (!started) {
    started = true;
    start = last = now;
    return;
  }
  if (now - last < std::chrono::milliseconds(250))
    return;
  last = now;
  const double seconds = std::chrono::duration<double>(now - start).count();
  std::string text;
  if (style == StatusStyle::Counts) {
    int decided = 0;
    for (const Test *t : tests)
      decided += t->verdict() != Verdict::Undecided;
    const double rate = seconds > 0 ? static_cast<double>(samples) / seconds : 0.0;
    text = statusText(static_cast<unsigned long>(samples), static_cast<unsigned long>(successes),
                      rate, decided, static_cast<int>(tests.size()));
  } else {
    text = progressText(samples, successes, seconds, samplesNeeded(tests));
  }
  std::fputs(("\r\033[K" + text).c_str(), stderr);
  std::fflush(stderr);
  shown = true;
}

void StatusLine::erase() {
  if (!shown)
    return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown = false;
}

} // namespace smc
