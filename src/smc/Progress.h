// The status line of `smc check`: while sampling, when standard error is a
// terminal, one line there shows the samples so far, the rate, the elapsed
// time, the running estimate (successes / samples) and, when an undecided
// test knows how many samples it will need (CHB's bound), the time left at
// the present rate. Redrawn at most four times a second, erased before
// every result line and every error line; nothing at all is written when
// standard error is not a terminal.
#ifndef SMC_PROGRESS_H
#define SMC_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace smc::cli {

// The text of the line, without control characters. needed: the sample
// count the slowest undecided test with a known size will stop at.
std::string progressText(std::uint64_t samples, std::uint64_t successes, double seconds,
                         std::optional<std::uint64_t> needed);

class Progress {
public:
  explicit Progress(bool enabled);
  // Redraws the line if enabled and the last redraw is old enough; needed
  // is asked only then.
  template <class Needed>
  void show(std::uint64_t samples, std::uint64_t successes, Needed &&needed) {
    if (!enabled_)
      return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(250))
      return;
    last_ = now;
    draw(progressText(samples, successes,
                      std::chrono::duration<double>(now - start_).count(), needed()));
  }
  void erase();

private:
  void draw(const std::string &text);
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

} // namespace smc::cli

#endif
