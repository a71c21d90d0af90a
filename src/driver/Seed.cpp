// The base seed of a run: SMC_SEED, or the clock mixed with the process id.
#include "Seed.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>

namespace smc {

namespace {

const char *seedVariable() { return std::getenv("SMC_SEED"); }

} // namespace

bool parseSeed(const std::string &text, std::uint32_t &seed) {
  if (text.empty() || text[0] < '0' || text[0] > '9')
    return false;
  unsigned long long value = 0;
  const char *end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, value);
  // Text left after the digits, as in "12x", stops read.ptr short of end. The value 4294967296
  // still fits the wider type and fails only the last test.
  if (read.ec != std::errc() || read.ptr != end || value > UINT32_MAX)
    return false;
  seed = static_cast<std::uint32_t>(value);
  return true;
}

std::uint32_t mixSeed(std::time_t now, pid_t pid) {
  return static_cast<std::uint32_t>(now) ^
         (static_cast<std::uint32_t>(pid) * static_cast<std::uint32_t>(2654435761u));
}

std::uint32_t runSeed() {
  // The static is initialised once, even with several threads calling, so later changes of the
  // clock or the environment have no effect. An invalid SMC_SEED falls through to mixSeed without
  // a message, which is why the sampling loops check seedError first.
  static const std::uint32_t seed = [] {
    std::uint32_t chosen = 0;
    const char *text = seedVariable();
    if (text != nullptr && parseSeed(text, chosen))
      return chosen;
    return mixSeed(std::time(nullptr), getpid());
  }();
  return seed;
}

void seedCLibrary(std::uint32_t x) {
  if (x != 0) {
    std::srand(x);
    return;
  }
  std::srand(1);
  static_cast<void>(std::rand());
}

std::string seedError() {
  const char *text = seedVariable();
  std::uint32_t seed = 0;
  // The parsed value is dropped; only its validity matters. A variable set to an empty text counts
  // as an error, since parseSeed refuses it.
  if (text == nullptr || parseSeed(text, seed))
    return "";
  return std::string("Error: SMC_SEED is not a whole number from 0 to 4294967295: ") + text;
}

} // namespace smc
