// smc_mpi: smc's sampling commands spread over the processes of an MPI job
// (mpirun -np P smc_mpi check|compare|sweep|timecourse|attractors ...).
// Every process reads the same inputs and checks them alike; process 0
// chooses the seed, feeds the tests and writes all output (standard output,
// -o and --svg files, the summary on standard error); every process draws
// its share of the samples on its threads through the Distribution below,
// the one the commands also run under in smc. The output for a given
// --seed is the one of smc with any thread count.
//
// Work sharing: check, compare, timecourse and every sweep row draw their
// samples through the round-based MpiSampler, each round split evenly over
// all processes and their threads, so no process idles while another has a
// long queue: a sweep's rows run one after another, each on the whole job.
// attractors --samples deals its runs round-robin over the processes; its
// exact searches run on process 0 alone.
#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include <CLI/CLI.hpp>

#include "Commands.h"
#include "MpiRepetitions.h"
#include "MpiSampler.h"
#include "OutputFile.h"
#include "Version.h"

namespace {

// Every exit: a result that process 0 could not write is an error.
int finish(int status) {
  status = smc::finishStdout(status);
  MPI_Finalize();
  return status;
}

smc::cli::Distribution mpiDistribution(int rank, int size) {
  smc::cli::Distribution d;
  d.primary = rank == 0;
  d.index = static_cast<unsigned>(rank);
  d.processes = static_cast<unsigned>(size);
  d.shareSeed = [](std::uint64_t seed) {
    unsigned long long s = seed;
    MPI_Bcast(&s, 1, MPI_UNSIGNED_LONG_LONG, 0, MPI_COMM_WORLD);
    return static_cast<std::uint64_t>(s);
  };
  d.run = smc::cli::runMpiSampler;
  d.repetitions = smc::cli::mpiRepetitions;
  d.conclude = [](double cpu, int &status) {
    double total = 0;
    MPI_Reduce(&cpu, &total, 1, MPI_DOUBLE, MPI_SUM, 0, MPI_COMM_WORLD);
    MPI_Bcast(&status, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return total;
  };
  d.shareStatus = [](int &status) { MPI_Bcast(&status, 1, MPI_INT, 0, MPI_COMM_WORLD); };
  d.sumCounts = [rank](std::vector<std::uint64_t> &counts) {
    // MPI counts are ints: the cells go in pieces.
    constexpr std::size_t piece = std::size_t{1} << 24;
    for (std::size_t at = 0; at < counts.size(); at += piece) {
      const int n = static_cast<int>(std::min(piece, counts.size() - at));
      if (rank == 0)
        MPI_Reduce(MPI_IN_PLACE, counts.data() + at, n, MPI_UINT64_T, MPI_SUM, 0, MPI_COMM_WORLD);
      else
        MPI_Reduce(counts.data() + at, nullptr, n, MPI_UINT64_T, MPI_SUM, 0, MPI_COMM_WORLD);
    }
  };
  d.gather = [rank, size](const std::vector<std::uint64_t> &words) {
    const int mine = static_cast<int>(words.size());
    std::vector<int> lengths(rank == 0 ? static_cast<std::size_t>(size) : 0);
    MPI_Gather(&mine, 1, MPI_INT, lengths.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
    std::vector<int> offsets(lengths.size(), 0);
    int total = 0;
    for (std::size_t p = 0; p < lengths.size(); ++p) {
      offsets[p] = total;
      total += lengths[p];
    }
    std::vector<std::uint64_t> all(static_cast<std::size_t>(total));
    MPI_Gatherv(words.data(), mine, MPI_UINT64_T, all.data(), lengths.data(), offsets.data(),
                MPI_UINT64_T, 0, MPI_COMM_WORLD);
    std::vector<std::vector<std::uint64_t>> parts;
    for (std::size_t p = 0; p < lengths.size(); ++p)
      parts.emplace_back(all.begin() + offsets[p], all.begin() + offsets[p] + lengths[p]);
    return parts;
  };
  return d;
}

} // namespace

int main(int argc, char **argv) {
  smc::watchStdout("smc_mpi");
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  int rank = 0, size = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);

  CLI::App app{"smc_mpi: smc's sampling commands over the processes of an MPI job (mpirun -np P "
               "smc_mpi COMMAND ...).\nThe samples are spread over every process and its "
               "threads; process 0 writes the output."};
  app.name("smc_mpi");
  const smc::cli::Distribution d = mpiDistribution(rank, size);
  int status = 1;
  try {
    status = smc::cli::runProgram(app, std::string("smc_mpi ") + SMC_VERSION, true, argc, argv, d);
  } catch (const std::system_error &e) {
    // A team that the system cannot start (engine::startTeam), as smc
    // says it: its threads were joined and the command's new files removed
    // on the way here. The other processes wait in a collective that this
    // one will never join, so the job ends here.
    std::fprintf(stderr, "smc_mpi: %s; fewer --threads may fit\n", e.what());
    std::fflush(stderr);
    MPI_Abort(MPI_COMM_WORLD, 1);
    return 1;
  }
  // Every process ends with process 0's status, so that mpirun reports it
  // alone. The others may wait long (for an exact attractor search on
  // process 0): they test between sleeps rather than spin on a core that
  // process 0's threads could use.
  MPI_Request told;
  MPI_Ibcast(&status, 1, MPI_INT, 0, MPI_COMM_WORLD, &told);
  for (int done = 0;;) {
    MPI_Test(&told, &done, MPI_STATUS_IGNORE);
    if (done != 0)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return finish(status);
}
