// The rounds of the MPI sampler (MpiSampler.h).
#include "MpiSampler.h"

#include "Team.h"

#include <mpi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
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
void await(MPI_Request *requests, int n = 1) {
  std::chrono::microseconds pause(20);
  for (;;) {
    int done = 0;
    MPI_Testall(n, requests, &done, MPI_STATUSES_IGNORE);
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

  // The rounds' index ranges, the same on every process: the chunk of each
  // round is process 0's choice (broadcast with its answer).
  struct Round {
    std::uint64_t start = 0, chunk = 0, drawn = 0; // drawn: indices in the round
    std::uint64_t first = 0, count = 0;            // this process's part
    std::vector<int> counts, offsets;              // every process's part
    std::uint64_t block = 1;                       // samples per block
    std::uint64_t taken = 0;                       // handed out (under the lock)
    std::uint64_t done = 0;                        // drawn (under the lock)
    std::uint64_t busyNanos = 0;                   // the threads' time on it (under the lock)
    std::vector<std::uint8_t> mine, all;
    // Set once the run has ended: a round drawn ahead is then of no use.
    std::atomic<bool> abandon{false};
  };
  const std::uint64_t smallest = firstChunk * threads, largest = largestChunk * threads;
  std::uint64_t nextStart = 0, nextChunk = smallest;
  // Each process's share of a round, out of shareUnit: equal at first, then
  // process 0 sets them from every process's rate on a round, so that a
  // process on busier cores draws less and none waits for another at the
  // exchange (the ranges stay contiguous and in process order, so the
  // outcomes still arrive in index order).
  constexpr std::uint64_t shareUnit = 1u << 20;
  std::vector<std::uint64_t> shares(processes, shareUnit / processes);

  // The threads keep drawing across rounds: they take blocks from the
  // oldest posted round that has some left, then from the next, so a round
  // never waits for its slowest block before the next begins. Up to four
  // rounds are held: the one being exchanged and three posted after it, so
  // that the threads have work while process 0's main thread, which shares
  // the cores with them, takes its turns at the exchange.
  constexpr int slots = 4;
  Round rounds[slots];
  std::deque<Round *> posted; // oldest first, with blocks left
  std::mutex lock;
  std::condition_variable work, finished;
  bool closing = false;
  // Each thread's sampling routine is made once and kept to the end (a
  // time course's routine owns its table of counts).
  std::vector<SampleFunction> routines(threads);
  auto worker = [&](std::size_t id) {
    SampleFunction &f = routines[id];
    f = factory();
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
      work.wait(held, [&] { return closing || !posted.empty(); });
      if (closing)
        return;
      Round &r = *posted.front();
      const std::uint64_t at = r.taken;
      const std::uint64_t n = std::min(r.block, r.count - at);
      r.taken += n;
      if (r.taken == r.count)
        posted.pop_front();
      held.unlock();
      const auto began = std::chrono::steady_clock::now();
      std::uint8_t *out = r.mine.data() + at;
      for (std::uint64_t i = 0; i < n && !r.abandon.load(std::memory_order_relaxed); ++i)
        out[i] = f(r.first + at + i);
      const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now() - began)
                             .count();
      held.lock();
      r.busyNanos += static_cast<std::uint64_t>(nanos);
      r.done += n;
      if (r.done == r.count)
        finished.notify_all();
    }
  };
  // Plans the next round and hands this process's part of it to the
  // threads.
  auto post = [&](Round &r) {
    r.start = nextStart;
    const std::uint64_t remaining = config.maxSamples - nextStart;
    r.chunk =
        remaining / processes < nextChunk ? (remaining + processes - 1) / processes : nextChunk;
    r.drawn = std::min(r.chunk * processes, remaining);
    nextStart += r.drawn;
    // The parts by the shares, the last process taking what rounding
    // leaves; every process computes the same from the same shares.
    std::uint64_t total = 0;
    for (std::uint64_t share : shares)
      total += share;
    r.counts.assign(processes, 0);
    r.offsets.assign(processes, 0);
    std::uint64_t given = 0;
    for (std::uint64_t q = 0; q < processes; ++q) {
      const std::uint64_t n = q + 1 == processes ? r.drawn - given : r.drawn * shares[q] / total;
      r.offsets[q] = static_cast<int>(given);
      r.counts[q] = static_cast<int>(n);
      given += n;
    }
    r.first = r.start + static_cast<std::uint64_t>(r.offsets[rank]);
    r.count = static_cast<std::uint64_t>(r.counts[rank]);
    // Blocks of at most an eighth of a thread's part, so that the last
    // block of a round, which the exchange waits for, is short.
    r.block = std::clamp<std::uint64_t>(r.count / (8 * threads), 1, std::max(1u, config.block));
    r.mine.assign(r.count, 0);
    r.abandon = false;
    std::lock_guard<std::mutex> held(lock);
    r.taken = r.done = r.busyNanos = 0;
    if (r.count > 0) {
      posted.push_back(&r);
      work.notify_all();
    }
  };
  // Process 0's chunk for a later round, from its threads' time on this
  // one: about roundSeconds of drawing on all threads.
  auto rechunk = [&](const Round &r) {
    double aim = static_cast<double>(r.chunk) * growth;
    const double seconds = static_cast<double>(r.busyNanos) * 1e-9 / static_cast<double>(threads);
    if (seconds > 0)
      aim = std::min(aim, static_cast<double>(r.chunk) * roundSeconds / seconds);
    return std::clamp(static_cast<std::uint64_t>(aim), smallest, largest);
  };

  // Process 0's shares for a later round: each process's rate on this one
  // (its part over its time per thread), halfway from the old shares to
  // the rates' proportions so that one disturbed round moves them little;
  // every share keeps at least an eighth of an equal one, so that each
  // process's rate is measured again.
  auto rebalance = [&](const std::vector<std::uint64_t> &paces,
                       std::vector<std::uint64_t> &message) {
    std::vector<double> rate(processes, 0);
    double sum = 0;
    for (std::uint64_t q = 0; q < processes; ++q) {
      if (paces[3 * q] == 0 || paces[3 * q + 1] == 0)
        return; // a part too small to time: the shares stay
      rate[q] = static_cast<double>(paces[3 * q]) / static_cast<double>(paces[3 * q + 1]);
      sum += rate[q];
    }
    const double equal = static_cast<double>(shareUnit) / static_cast<double>(processes);
    for (std::uint64_t q = 0; q < processes; ++q) {
      const double aim = static_cast<double>(shareUnit) * rate[q] / sum;
      const double next = 0.5 * (static_cast<double>(shares[q]) + aim);
      message[2 + q] = static_cast<std::uint64_t>(std::max(next, equal / 8));
    }
  };

  SamplerResult result;
  std::uint64_t answer = config.maxSamples == 0 ? limit : goOn;
  std::vector<std::thread> pool;
  if (answer == goOn) {
    // A thread the system cannot start ends the run in one line
    // (engine::startTeam), which smc_mpi's main reports.
    startTeam(
        pool, 0, static_cast<unsigned>(threads),
        [&](unsigned id) { return std::thread(worker, static_cast<std::size_t>(id)); },
        [&] {
          std::lock_guard<std::mutex> held(lock);
          closing = true;
          work.notify_all();
        });
    for (int k = 0; k + 1 < slots && (k == 0 || nextStart < config.maxSamples); ++k)
      post(rounds[k]);
  }
  for (std::uint64_t k = 0; answer == goOn; ++k) {
    Round &now = rounds[k % slots];
    {
      std::unique_lock<std::mutex> held(lock);
      finished.wait(held, [&] { return now.done == now.count; });
    }
    if (rank == 0)
      now.all.resize(now.drawn);
    // The outcomes, and each process's part and time per thread on it.
    // A stop signal to any process cancels the run: process 0 learns of it
    // with the round's paces.
    const bool cancelHere = config.cancel && config.cancel->load();
    std::uint64_t pace[3] = {now.count, now.busyNanos / threads, cancelHere ? 1u : 0u};
    std::vector<std::uint64_t> paces(rank == 0 ? 3 * processes : 0);
    MPI_Request gathered[2];
    MPI_Igatherv(now.mine.data(), now.counts[rank], MPI_BYTE, now.all.data(), now.counts.data(),
                 now.offsets.data(), MPI_BYTE, 0, MPI_COMM_WORLD, &gathered[0]);
    MPI_Igather(pace, 3, MPI_UINT64_T, paces.data(), 3, MPI_UINT64_T, 0, MPI_COMM_WORLD,
                &gathered[1]);
    await(gathered, 2);
    const bool more = now.start + now.drawn < config.maxSamples;
    std::vector<std::uint64_t> message(2 + processes);
    message[1] = nextChunk;
    std::copy(shares.begin(), shares.end(), message.begin() + 2);
    if (rank == 0) {
      message[1] = rechunk(now);
      rebalance(paces, message);
      bool cancelAnywhere = false;
      for (std::uint64_t q = 0; q < processes; ++q)
        cancelAnywhere = cancelAnywhere || paces[3 * q + 2] != 0;
      if (cancelAnywhere) {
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
    MPI_Ibcast(message.data(), static_cast<int>(message.size()), MPI_UINT64_T, 0, MPI_COMM_WORLD,
               &told);
    await(&told);
    answer = message[0];
    nextChunk = message[1];
    std::copy(message.begin() + 2, message.end(), shares.begin());
    // Every process has the same answer: the rounds drawn ahead are
    // dropped everywhere or nowhere.
    if (answer == goOn && nextStart < config.maxSamples)
      post(rounds[(k + slots - 1) % slots]);
  }
  {
    std::lock_guard<std::mutex> held(lock);
    for (Round &r : rounds)
      r.abandon = true;
    posted.clear();
    closing = true;
    work.notify_all();
  }
  for (std::thread &t : pool)
    t.join();
  result.stopped = answer == stop;
  result.cancelled = answer == cancelled;
  return result;
}

} // namespace smc::cli
