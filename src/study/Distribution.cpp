// The distribution of smc, one process (see Distribution.h): every
// collective step is the identity.
#include "Distribution.h"

#include "CommandLine.h"

namespace smc::cli {

Distribution localDistribution() {
  Distribution d;
  d.shareSeed = [](std::uint64_t seed) { return seed; };
  d.run = engine::runSampler;
  d.conclude = [](double cpu, int &) { return cpu; };
  d.shareStatus = [](int &) {};
  d.sumCounts = [](std::vector<std::uint64_t> &) {};
  d.gather = [](const std::vector<std::uint64_t> &words) {
    return std::vector<std::vector<std::uint64_t>>{words};
  };
  d.repetitions = engine::threadRepetitions;
  return d;
}

int Distribution::fail(const std::string &line) const { return primary ? cli::fail(line) : 1; }

} // namespace smc::cli
