// smcrun_mpi: the sampling loop spread over the P processes (ranks) of an
// MPI job, each running a team of T OpenMP threads. In every iteration each
// of the P*T workers draws one sample with its own trace file and its own
// simulator seed; each rank sums its outcomes, one reduction carries the P
// sums to rank 0, rank 0 alone feeds the tests through the update pass, and
// one broadcast carries the all-decided flag back to every rank.
//
// Only rank 0 runs the front end and holds the tests. The other ranks never
// return from programStart: they wait for rank 0's go or no-go, receive the
// arguments and their seeds, sample until told that every test has decided,
// and end. Every rank needs the same T, so that an iteration is always P*T
// samples.
//
// Thread support: MPI is called by the main thread of each rank (thread 0
// of its team), between the two team barriers, while the other threads of
// that rank wait. The one exception is MPI_Abort, which the failing thread
// calls, whichever it is; it can never overlap another MPI call of its rank,
// because a thread fails only while sampling, before the first barrier, and
// fail() lets only one thread through. So MPI_THREAD_SERIALIZED suffices,
// and is required.
#include <mpi.h>
#include <omp.h>

#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>

#include "Loop.h"
#include "Output.h"
#include "Report.h"
#include "Seed.h"
#include "Team.h"
#include "Tools.h"
#include "Update.h"
#include "Worker.h"

namespace smc {

const char *const programName = "smcrun_mpi";

namespace {

// The job as this process sees it; fixed in programStart.
int rank = 0;
int processes = 1;
int threads = 1;
// Rank 0 only: every rank's T, in rank order.
std::vector<int> threadsOfRank;
// Rank 0 only: whether the other ranks have been told whether to sample.
// Until then an orderly end of rank 0 must first tell them not to.
bool started = false;

// Rank 0 only: the tests and the cumulative counts over all workers.
std::vector<Test *> *jobTests = nullptr;
ResultWriter *jobWriter = nullptr;
unsigned long samples = 0;
unsigned long successes = 0;

std::string decimal(long value) { return boost::lexical_cast<std::string>(value); }

// Rank 0's go or no-go, as the other ranks receive it: on a go they go on
// to receive their work, on a no-go they end with status 0. The other ranks
// pass false; only rank 0's value counts.
bool announceStart(bool go) {
  int flag = go ? 1 : 0;
  MPI_Bcast(&flag, 1, MPI_INT, 0, MPI_COMM_WORLD);
  if (rank == 0)
    started = true;
  return flag != 0;
}

// After a go: rank 0 sends the four arguments to every rank and hands each
// rank its T seeds out of allSeeds (read on rank 0 only). On the other ranks
// args is filled in. Returns this rank's seeds.
std::vector<unsigned long> shareWork(Args &args, const std::vector<unsigned long> &allSeeds) {
  // The arguments travel as one text, each ended by a NUL character.
  std::string packed;
  if (rank == 0)
    for (const std::string *part : {&args.model, &args.checker, &args.property, &args.trace})
      packed += *part + '\0';
  unsigned long length = packed.size();
  MPI_Bcast(&length, 1, MPI_UNSIGNED_LONG, 0, MPI_COMM_WORLD);
  packed.resize(length);
  MPI_Bcast(&packed[0], static_cast<int>(length), MPI_CHAR, 0, MPI_COMM_WORLD);
  if (rank != 0) {
    std::string::size_type at = 0;
    for (std::string *part : {&args.model, &args.checker, &args.property, &args.trace}) {
      const std::string::size_type end = packed.find('\0', at);
      *part = packed.substr(at, end - at);
      at = end + 1;
    }
  }

  std::vector<unsigned long> seeds(threads);
  MPI_Scatter(allSeeds.data(), threads, MPI_UNSIGNED_LONG, seeds.data(), threads, MPI_UNSIGNED_LONG,
              0, MPI_COMM_WORLD);
  return seeds;
}

// The generator seeds of all workers, worker r*T + t at index r*T + t: from
// the C library generator seeded with rank 0's base seed, rand() + 1 (never
// 0), drawn again on a repeat so that no two workers share a seed.
std::vector<unsigned long> drawSeeds(int count) {
  std::srand(runSeed());
  std::vector<unsigned long> seeds;
  std::set<unsigned long> drawn;
  while (static_cast<int>(seeds.size()) < count) {
    const unsigned long seed = static_cast<unsigned long>(std::rand()) + 1;
    if (drawn.insert(seed).second)
      seeds.push_back(seed);
  }
  return seeds;
}

// The end of one iteration, run by thread 0 of every rank: the ranks' success
// sums go to rank 0, which counts the P*T samples and runs the update pass;
// its all-decided flag comes back to every rank.
bool mergeIteration(unsigned long rankSuccesses) {
  unsigned long iterationSuccesses = 0;
  MPI_Reduce(&rankSuccesses, &iterationSuccesses, 1, MPI_UNSIGNED_LONG, MPI_SUM, 0, MPI_COMM_WORLD);
  int allDecided = 0;
  if (rank == 0) {
    samples += static_cast<unsigned long>(processes) * static_cast<unsigned long>(threads);
    successes += iterationSuccesses;
    allDecided = updatePass(*jobTests, samples, successes, *jobWriter) ? 1 : 0;
  }
  MPI_Bcast(&allDecided, 1, MPI_INT, 0, MPI_COMM_WORLD);
  return allDecided != 0;
}

// This rank's team of T threads, each drawing one sample per iteration
// until the job's tests have all decided.
void runRankTeam(const Args &args, const std::vector<unsigned long> &seeds) {
  runTeam(
      args, threads, seeds, [](int t) { return "_r" + decimal(rank) + "t" + decimal(t); },
      mergeIteration);
}

// Every exit of every rank comes here. A failure, on any rank and from any
// thread, ends the whole job at once; its message has already been written
// and flushed. An orderly end finalises MPI, and rank 0 ending before the
// start (the usage text aside, only "No test requested") first tells the
// waiting ranks not to sample, so that they end with it.
void endJob(int status) {
  if (status != 0) {
    MPI_Abort(MPI_COMM_WORLD, status);
    std::_Exit(status);
  }
  if (rank == 0 && !started)
    announceStart(false);
  MPI_Finalize();
  std::exit(status);
}

// The life of a rank other than 0: sample for rank 0 until told to stop.
[[noreturn]] void workerMain() {
  if (!announceStart(false))
    endProcess(0);
  Args args;
  const std::vector<unsigned long> seeds = shareWork(args, std::vector<unsigned long>());
  runRankTeam(args, seeds);
  endProcess(0);
}

} // namespace

void programStart(int &argc, char **&argv) {
  // Before MPI starts: the program may start itself once more.
  waitPassively(argv);
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_SERIALIZED, &provided);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &processes);
  endProcessHook = endJob;
  // A stop signal reaches every rank at once (mpirun sends SIGTERM to all
  // when a rank fails or when it is interrupted itself): each rank ends
  // its tools, and only the cause of the stop reports.
  stopQuietly();
  if (provided < MPI_THREAD_SERIALIZED)
    fail("Error: the MPI library does not support calls from more than one thread");
  omp_set_dynamic(0);
  threads = omp_get_max_threads();
  if (rank == 0)
    threadsOfRank.resize(processes);
  MPI_Gather(&threads, 1, MPI_INT, threadsOfRank.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
  if (rank != 0)
    workerMain();
}

void usageExtra() {
  std::cout << "Compiled for MPI and OpenMP." << std::endl;
  std::cout << "Number of processes: " << processes << std::endl;
  std::cout << "Maximum number of threads per process: " << threads << std::endl << std::endl;
}

void sampleLoop(const Args &args, std::vector<Test *> &tests, ResultWriter &writer) {
  const StartTimes start = takeStartTimes();
  const std::string seedProblem = seedError();
  if (!seedProblem.empty())
    fail(seedProblem);
  for (int r = 1; r < processes; ++r)
    if (threadsOfRank[r] != threads)
      fail("Error: every process must have the same maximum number of threads: rank 0 has " +
           decimal(threads) + ", rank " + decimal(r) + " has " + decimal(threadsOfRank[r]));
  announceStart(true);
  Args sent = args;
  const std::vector<unsigned long> seeds = shareWork(sent, drawSeeds(processes * threads));
  jobTests = &tests;
  jobWriter = &writer;
  runRankTeam(args, seeds);

  // Rank 0's processor time, all its threads together, over its T threads.
  SessionReport report = finishReport(start, threads, samples, successes);
  report.extra = {{"processes", "Number of processes", processes},
                  {"threads", "Number of threads", threads}};
  writer.report(report);
  endProcess(0);
}

} // namespace smc
