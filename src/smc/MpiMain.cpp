// smc_mpi: `smc check` spread over the processes of an MPI job
// (mpirun -np P smc_mpi check ...). Every process reads the same inputs and
// checks them alike; process 0 chooses the seed, feeds the tests and writes
// all output; every process draws its share of the samples on its threads.
// The output for a given --seed is the one of `smc check` with any thread
// count.
#include <mpi.h>

#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "Check.h"
#include "CommandLine.h"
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

} // namespace

int main(int argc, char **argv) {
  smc::watchStdout("smc_mpi");
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  int rank = 0, size = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);

  CLI::App app{"smc_mpi: smc check over the processes of an MPI job (mpirun -np P smc_mpi check "
               "...).\nThe samples are spread over every process and its threads; process 0 "
               "writes the output."};
  app.name("smc_mpi");
  app.require_subcommand(1);
  smc::cli::CheckOptions options;
  CLI::App *check = smc::cli::addCheckCommand(app, options);
  smc::cli::addVersionFlags(app, std::string("smc_mpi ") + SMC_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &e) {
    if (e.get_exit_code() == 0)
      return finish(rank == 0 ? app.exit(e) : 0);
    if (rank == 0)
      std::fprintf(stderr, "smc_mpi: %s\n", e.what());
    return finish(1);
  }
  if (!check->parsed())
    return finish(1);

  smc::cli::Distribution d;
  d.primary = rank == 0;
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
  return finish(smc::cli::check(options, d));
}
