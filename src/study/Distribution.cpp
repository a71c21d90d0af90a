// The distribution of smc, one process (see Distribution.h): every
// collective step is the identity.
#include "Distribution.h"

#include <algorithm>
#include <random>

#include "Cpus.h"
#include "Status.h"

namespace smc::cli {

Distribution localDistribution() {
  Distribution d;
  d.shareSeed = [](std::uint64_t seed) { return seed; };
  d.run = engine::runSampler;
  // With one process there is nothing to add up, so its own processor seconds are the total and
  // the status stays as it is.
  d.conclude = [](double cpu, int &) { return cpu; };
  d.shareStatus = [](int &) {};
  d.sumCounts = [](std::vector<std::uint64_t> &) {};
  d.gather = [](const std::vector<std::uint64_t> &words) {
    return std::vector<std::vector<std::uint64_t>>{words};
  };
  d.repetitions = engine::threadRepetitions;
  return d;
}

// The qualifier is needed: inside this member a plain fail would find the member itself, not the
// free function.
int Distribution::fail(const std::string &line) const { return primary ? cli::fail(line) : 1; }

unsigned defaultThreads() { return std::min(usableCpus(), maxThreads); }

std::uint64_t freshSeed() {
  std::random_device device;
  // Two 32-bit draws fill 64 bits, and the mask clears the top one, so the seed fits a signed
  // 64-bit number.
  return ((std::uint64_t{device()} << 32) | device()) & maxSeed;
}

std::uint64_t resolveSeed(const std::optional<std::uint64_t> &given, const Distribution &d) {
  std::uint64_t seed = 0;
  if (given)
    seed = *given;
  else if (d.primary)
    seed = freshSeed();
  // Reached with or without a given seed, because the step is collective; a process that is not
  // the primary one brings 0 when none was given.
  return d.shareSeed(seed);
}

unsigned resolveThreads(const std::optional<unsigned> &given) {
  return given ? *given : defaultThreads();
}

} // namespace smc::cli
