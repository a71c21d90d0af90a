// The rounds of the MPI sampler (MpiSampler.h).
#include "MpiSampler.h"

#include <mpi.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace smc::cli {

using namespace smc::engine;

namespace {

// Chunk sizes per process and thread: the first round and the largest.
constexpr std::uint64_t firstChunk = 1024;
constexpr std::uint64_t largestChunk = 1u << 16;

enum Answer : int { goOn = 0, stop = 1, cancelled = 2, limit = 3 };

} // namespace

SamplerResult runMpiSampler(const SamplerConfig &config, const SampleFactory &factory,
                            const Consumer &consumer) {
  int rank = 0, size = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  const std::uint64_t processes = static_cast<std::uint64_t>(size);
  const std::uint64_t threads = std::max(1u, config.threads);

  // The rounds' index ranges, the same on every process.
  struct Round {
    std::uint64_t start = 0, chunk = 0, drawn = 0;  // drawn: indices in the round
    std::vector<std::uint8_t> mine, all;
  };
  std::uint64_t nextStart = 0, nextChunk = firstChunk * threads;
  auto plan = [&](Round &r) {
    r.start = nextStart;
    const std::uint64_t remaining = config.maxSamples - nextStart;
    r.chunk = remaining / processes < nextChunk ? (remaining + processes - 1) / processes
                                                : nextChunk;
    r.drawn = std::min(r.chunk * processes, remaining);
    nextStart += r.drawn;
    nextChunk = std::min(nextChunk * 2, largestChunk * threads);
  };
  // Draws this process's chunk of a round on the threads.
  auto draw = [&](Round &r) {
    const std::uint64_t first = r.start + static_cast<std::uint64_t>(rank) * r.chunk;
    const std::uint64_t end = std::min(r.start + r.drawn, first + r.chunk);
    r.mine.assign(r.chunk, 0);
    if (first >= end)
      return;
    SamplerConfig local = config;
    local.maxSamples = end - first;
    local.window = 0;
    SampleFactory shifted = [&factory, first]() -> SampleFunction {
      SampleFunction f = factory();
      return [f, first](std::uint64_t i) { return f(first + i); };
    };
    runSampler(local, shifted, [&r](std::uint64_t at, const std::uint8_t *o, std::size_t n) {
      std::copy(o, o + n, r.mine.begin() + static_cast<long>(at));
      return true;
    });
  };

  // Round k + 1 is drawn while process 0 consumes round k, so the threads
  // never wait for the consumer; a stop wastes at most one round.
  SamplerResult result;
  Round rounds[2];
  int answer = config.maxSamples == 0 ? limit : goOn;
  if (answer == goOn) {
    plan(rounds[0]);
    draw(rounds[0]);
  }
  for (std::uint64_t k = 0; answer == goOn; ++k) {
    Round &now = rounds[k % 2];
    Round &next = rounds[(k + 1) % 2];
    if (rank == 0)
      now.all.resize(now.chunk * processes);
    MPI_Request gathered;
    MPI_Igather(now.mine.data(), static_cast<int>(now.chunk), MPI_BYTE, now.all.data(),
                static_cast<int>(now.chunk), MPI_BYTE, 0, MPI_COMM_WORLD, &gathered);
    const bool more = nextStart < config.maxSamples;
    std::thread ahead;
    if (more) {
      plan(next);
      ahead = std::thread([&draw, &next] { draw(next); });
    }
    MPI_Wait(&gathered, MPI_STATUS_IGNORE);
    if (rank == 0) {
      if (config.cancel && config.cancel->load()) {
        answer = cancelled;
      } else {
        // The consumer sees the round in batches of at most the
        // configured block, as from the threads' sampler.
        const std::uint64_t block = std::max<std::uint32_t>(1, config.block);
        for (std::uint64_t at = 0; at < now.drawn && answer == goOn; at += block) {
          const std::uint64_t n = std::min(block, now.drawn - at);
          if (!consumer(now.start + at, now.all.data() + at, static_cast<std::size_t>(n)))
            answer = stop;
          result.delivered += n;
        }
        if (answer == goOn && !more)
          answer = limit;
      }
    }
    MPI_Bcast(&answer, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (ahead.joinable())
      ahead.join();
  }
  result.stopped = answer == stop;
  result.cancelled = answer == cancelled;
  return result;
}

} // namespace smc::cli
