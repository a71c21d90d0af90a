// The rounds of the MPI sampler (MpiSampler.h).
#include "MpiSampler.h"

#include <mpi.h>

#include <algorithm>
#include <vector>

namespace smc::cli {

using namespace smc::engine;

namespace {

// Chunk sizes per process and thread: the first round and the largest.
constexpr std::uint64_t firstChunk = 1024;
constexpr std::uint64_t largestChunk = 1u << 16;

enum Answer : int { goOn = 0, stop = 1, cancelled = 2 };

} // namespace

SamplerResult runMpiSampler(const SamplerConfig &config, const SampleFactory &factory,
                            const Consumer &consumer) {
  int rank = 0, size = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  const std::uint64_t processes = static_cast<std::uint64_t>(size);
  const std::uint64_t threads = std::max(1u, config.threads);
  SamplerResult result;
  std::vector<std::uint8_t> mine, all;
  std::uint64_t start = 0;  // the first index of the round
  std::uint64_t chunk = firstChunk * threads;
  int answer = goOn;
  while (answer == goOn && start < config.maxSamples) {
    // Process r draws [start + r chunk, start + (r + 1) chunk), cut at the
    // sample limit.
    const std::uint64_t remaining = config.maxSamples - start;
    const std::uint64_t round =
        remaining / processes < chunk ? (remaining + processes - 1) / processes : chunk;
    const std::uint64_t first = start + static_cast<std::uint64_t>(rank) * round;
    const std::uint64_t count =
        first >= config.maxSamples ? 0 : std::min(round, config.maxSamples - first);
    mine.assign(round, 0);
    if (count > 0) {
      SamplerConfig local = config;
      local.maxSamples = count;
      local.window = 0;
      SampleFactory shifted = [&factory, first]() -> SampleFunction {
        SampleFunction f = factory();
        return [f, first](std::uint64_t i) { return f(first + i); };
      };
      runSampler(local, shifted,
                 [&mine](std::uint64_t at, const std::uint8_t *outcomes, std::size_t n) {
                   std::copy(outcomes, outcomes + n, mine.begin() + static_cast<long>(at));
                   return true;
                 });
    }
    if (rank == 0)
      all.resize(round * processes);
    MPI_Gather(mine.data(), static_cast<int>(round), MPI_BYTE, all.data(), static_cast<int>(round),
               MPI_BYTE, 0, MPI_COMM_WORLD);
    if (rank == 0) {
      const std::uint64_t drawn = std::min(round * processes, remaining);
      if (config.cancel && config.cancel->load()) {
        answer = cancelled;
      } else {
        // The consumer sees the round in batches of the configured block,
        // as from the threads' sampler.
        const std::uint64_t block = std::max<std::uint32_t>(1, config.block);
        for (std::uint64_t at = 0; at < drawn && answer == goOn; at += block) {
          const std::uint64_t n = std::min(block, drawn - at);
          if (!consumer(start + at, all.data() + at, static_cast<std::size_t>(n)))
            answer = stop;
          result.delivered += n;
        }
      }
    }
    MPI_Bcast(&answer, 1, MPI_INT, 0, MPI_COMM_WORLD);
    start += round * processes;
    chunk = std::min(chunk * 2, largestChunk * threads);
  }
  result.stopped = answer == stop;
  result.cancelled = answer == cancelled;
  return result;
}

} // namespace smc::cli
