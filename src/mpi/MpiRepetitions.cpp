// SPLIT's repetitions spread over the processes (MpiRepetitions.h).
#include "MpiRepetitions.h"

#include <mpi.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace smc::cli {

using namespace smc::engine;

namespace {

// A repetition as four 64-bit words: estimate (its bits), levels, steps,
// cancelled.
constexpr int words = 4;

} // namespace

RepetitionMap mpiRepetitions(unsigned threads, const std::atomic<bool> *cancel) {
  // The returned lambda runs after this function has ended, so it captures the thread-level map by
  // value.
  const RepetitionMap local = threadRepetitions(threads, cancel);
  return [local](std::uint64_t first, std::uint64_t count, const RepetitionFactory &factory,
                 std::vector<Repetition> &out) {
    int rank = 0, size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    const std::uint64_t processes = static_cast<std::uint64_t>(size);
    // Rounded up, so that the chunks cover the batch: 5 repetitions on 4 processes give chunk 2
    // and the ranges 0-2, 2-4, 4-5 and 5-5, the last one empty.
    const std::uint64_t chunk = (count + processes - 1) / processes;
    const std::uint64_t begin = std::min(count, chunk * static_cast<std::uint64_t>(rank));
    const std::uint64_t end = std::min(count, begin + chunk);
    std::vector<Repetition> mine;
    int failed = 0;
    // A process with an empty range draws nothing and does not count as failed.
    if (end > begin && !local(first + begin, end - begin, factory, mine))
      failed = 1;
    // MPI_Allgather takes the same length from every process, so a short or empty part is padded
    // with zero words.
    std::vector<std::uint64_t> send(chunk * words, 0), all(chunk * words * processes, 0);
    for (std::size_t i = 0; i < mine.size(); ++i) {
      std::memcpy(&send[i * words], &mine[i].estimate, sizeof(double));
      send[i * words + 1] = mine[i].levels;
      send[i * words + 2] = mine[i].steps;
      send[i * words + 3] = mine[i].cancelled;
    }
    int anyFailed = 0;
    // A process whose draw failed still joins both collectives, or the others would block in them;
    // the maximum makes one failure everyone's result.
    MPI_Allreduce(&failed, &anyFailed, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    MPI_Allgather(send.data(), static_cast<int>(chunk * words), MPI_UINT64_T, all.data(),
                  static_cast<int>(chunk * words), MPI_UINT64_T, MPI_COMM_WORLD);
    out.assign(count, Repetition{});
    for (std::uint64_t i = 0; i < count; ++i) {
      // Full-sized chunks put repetition i at word i * 4, and the padding lies past count.
      const std::uint64_t *w = &all[i * words];  // chunk p holds indices p * chunk ...
      std::memcpy(&out[i].estimate, w, sizeof(double));
      out[i].levels = static_cast<std::uint32_t>(w[1]);
      out[i].steps = w[2];
      out[i].cancelled = w[3] != 0;
    }
    return anyFailed == 0;
  };
}

} // namespace smc::cli
