// The rounds of the MPI sampler (MpiSampler.h).
#include "MpiSampler.h"

#include <mpi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <vector>

namespace smc::cli {

using namespace smc::engine;

namespace {

// Chunk sizes per process and thread: the first round and the largest.
constexpr std::uint64_t firstChunk = 16;
constexpr std::uint64_t largestChunk = 1u << 16;
// The drawing time of a round that process 0 aims the chunks at: long
// beside the exchange of a round (microseconds) and beside the wait for a
// round's last block, short enough that a stop, which leaves the rest of
// its round unused (the round drawn ahead is dropped), wastes little.
constexpr double roundSeconds = 0.04;
// A chunk grows at most this much from one round to the next.
constexpr std::uint64_t growth = 2;

enum Answer : std::uint64_t { goOn = 0, stop = 1, cancelled = 2, limit = 3 };

// Waits for a nonblocking collective, sleeping between tests (from 20 us,
// doubling up to 250 us): MPI_Wait would spin, and take a processor from
// the threads that draw the next round.
void await(MPI_Request &request) {
  std::chrono::microseconds pause(20);
  for (;;) {
    int done = 0;
    MPI_Test(&request, &done, MPI_STATUS_IGNORE);
    if (done != 0)
      return;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(250));
  }
}

} // namespace

SamplerResult runMpiSampler(const SamplerConfig &config, const SampleFactory &factory,
                            const Consumer &consumer) {
  int rank = 0, size = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  const std::uint64_t processes = static_cast<std::uint64_t>(size);
  const std::uint64_t threads = std::max(1u, config.threads);

  // The rounds' index ranges, the same on every process.
  // The chunk of each round is process 0's choice (broadcast with its
  // answer), so the ranges agree everywhere.
  struct Round {
    std::uint64_t start = 0, chunk = 0, drawn = 0; // drawn: indices in the round
    std::vector<std::uint8_t> mine, all;
    double seconds = 0; // this process's drawing time
    // Set once the run has ended: a round drawn ahead is then of no use.
    std::atomic<bool> abandon{false};
  };
  const std::uint64_t smallest = firstChunk * threads, largest = largestChunk * threads;
  std::uint64_t nextStart = 0, nextChunk = smallest;
  auto plan = [&](Round &r) {
    r.start = nextStart;
    const std::uint64_t remaining = config.maxSamples - nextStart;
    r.chunk =
        remaining / processes < nextChunk ? (remaining + processes - 1) / processes : nextChunk;
    r.drawn = std::min(r.chunk * processes, remaining);
    nextStart += r.drawn;
  };
  // Each thread's sampling routine is made once, in the first round, and
  // kept for the later ones (a time course's routine owns its table of
  // counts); runSampler asks for one per thread and round.
  std::vector<SampleFunction> routines(threads);
  // Draws this process's chunk of a round on the threads.
  auto draw = [&](Round &r) {
    const auto began = std::chrono::steady_clock::now();
    const std::uint64_t first = r.start + static_cast<std::uint64_t>(rank) * r.chunk;
    const std::uint64_t end = std::min(r.start + r.drawn, first + r.chunk);
    r.mine.assign(r.chunk, 0);
    r.seconds = 0;
    r.abandon = false;
    if (first >= end)
      return;
    SamplerConfig local = config;
    local.threads = static_cast<unsigned>(threads);
    local.maxSamples = end - first;
    local.window = 0;
    local.cancel = &r.abandon;
    // Blocks of at most an eighth of a thread's share: the threads that
    // finish first wait for the last block of the round, so it must be short.
    local.block = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(r.chunk / (8 * threads), 1, std::max(1u, config.block)));
    std::atomic<std::size_t> taken{0};
    SampleFactory shifted = [&factory, &routines, &taken, first]() -> SampleFunction {
      SampleFunction &f = routines[taken.fetch_add(1) % routines.size()];
      if (!f)
        f = factory();
      return [&f, first](std::uint64_t i) { return f(first + i); };
    };
    runSampler(local, shifted, [&r](std::uint64_t at, const std::uint8_t *o, std::size_t n) {
      std::copy(o, o + n, r.mine.begin() + static_cast<long>(at));
      return true;
    });
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  };
  // Process 0's chunk for the round after next, from its time for this
  // round: about roundSeconds of drawing.
  auto rechunk = [&](const Round &r) {
    double aim = static_cast<double>(r.chunk) * growth;
    if (r.seconds > 0)
      aim = std::min(aim, static_cast<double>(r.chunk) * roundSeconds / r.seconds);
    return std::clamp(static_cast<std::uint64_t>(aim), smallest, largest);
  };

  // Round k + 1 is drawn while process 0 consumes round k, so the threads
  // never wait for the consumer; a stop wastes at most one round.
  SamplerResult result;
  Round rounds[2];
  std::uint64_t answer = config.maxSamples == 0 ? limit : goOn;
  if (answer == goOn) {
    plan(rounds[0]);
    draw(rounds[0]);
  }
  for (std::uint64_t k = 0; answer == goOn; ++k) {
    Round &now = rounds[k % 2];
    Round &next = rounds[(k + 1) % 2];
    if (rank == 0)
      now.all.resize(now.chunk * processes);
    MPI_Request gathered, flagged;
    MPI_Igather(now.mine.data(), static_cast<int>(now.chunk), MPI_BYTE, now.all.data(),
                static_cast<int>(now.chunk), MPI_BYTE, 0, MPI_COMM_WORLD, &gathered);
    // A stop signal to any process cancels the run: process 0 learns of
    // it with the round's outcomes.
    int cancelHere = config.cancel && config.cancel->load() ? 1 : 0, cancelAnywhere = 0;
    MPI_Ireduce(&cancelHere, &cancelAnywhere, 1, MPI_INT, MPI_MAX, 0, MPI_COMM_WORLD, &flagged);
    const bool more = nextStart < config.maxSamples;
    std::thread ahead;
    // A team that cannot start in the round drawn ahead (engine::startTeam)
    // is rethrown here, where smc_mpi's main reports it.
    std::exception_ptr failed;
    if (more) {
      plan(next);
      ahead = std::thread([&draw, &next, &failed] {
        try {
          draw(next);
        } catch (...) {
          failed = std::current_exception();
        }
      });
    }
    await(gathered);
    await(flagged);
    std::uint64_t message[2] = {goOn, nextChunk};
    if (rank == 0) {
      message[1] = rechunk(now);
      if (cancelAnywhere != 0 || (config.cancel && config.cancel->load())) {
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
    message[0] = answer;
    MPI_Request told;
    MPI_Ibcast(message, 2, MPI_UINT64_T, 0, MPI_COMM_WORLD, &told);
    await(told);
    answer = message[0];
    nextChunk = message[1];
    if (ahead.joinable()) {
      // Every process has the same answer: the round drawn ahead is
      // dropped everywhere or nowhere.
      if (answer != goOn)
        next.abandon = true;
      ahead.join();
      if (failed && answer == goOn)
        std::rethrow_exception(failed);
    }
  }
  result.stopped = answer == stop;
  result.cancelled = answer == cancelled;
  return result;
}

} // namespace smc::cli
