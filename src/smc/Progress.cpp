// The status line of smc check (Progress.h).
#include "Progress.h"

#include <cstdio>

namespace smc::cli {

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

Progress::Progress(bool enabled)
    : enabled_(enabled), start_(std::chrono::steady_clock::now()), last_(start_) {}

void Progress::draw(const std::string &text) {
  std::fputs(("\r\033[K" + text).c_str(), stderr);
  std::fflush(stderr);
  shown_ = true;
}

void Progress::erase() {
  if (!shown_)
    return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

} // namespace smc::cli
