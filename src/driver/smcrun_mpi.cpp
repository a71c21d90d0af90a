// smcrun_mpi: the sampling program spread over the P processes (ranks) of
// an MPI job, each running a free-running team of T OpenMP threads
// (TeamSampler). Iteration k is the k-th sample of each of the P*T workers,
// each with its own trace file and its own simulator seeds. The main thread
// of each rank coordinates: it takes its team's batch of iteration k, one
// gather carries the P batches to rank 0, and rank 0, once it has fed the
// tests through the update pass, broadcasts whether the job goes on or has
// decided. The teams meanwhile go on drawing, up to their window ahead. A
// rank whose team fails in iteration k learns of it only after the state
// of iteration k - 1 has come, so it ends the job at once, with every
// decision before k written.
//
// Only rank 0 runs the front end and holds the tests. The other ranks never
// return from programStart: they wait for rank 0's go or no-go, receive the
// arguments and their seeds, sample until told that every test has decided,
// and end. Every rank needs the same T, so that an iteration is always P*T
// samples.
//
// Thread support: the main thread of a rank makes every MPI call, except
// MPI_Abort, which a thread that fails after a stop signal calls, whichever
// it is. Every call holds one lock, so no two overlap, and
// MPI_THREAD_SERIALIZED suffices, and is required. The main thread waits for
// the others with nonblocking collectives tested between short sleeps,
// leaving its processor to the samples.
#include <mpi.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/lexical_cast.hpp>

#include "Output.h"
#include "DriverProgram.h"
#include "Seed.h"
#include "TeamSampler.h"
#include "Tools.h"
#include "TraceGuard.h"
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

// Held by every MPI call once the teams run (see the file's head).
std::mutex mpiCalls;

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

// After a go: rank 0 sends the arguments (the test file's name, for the
// check of the traces, and the four of the tools) to every rank and hands each
// rank its T seeds out of allSeeds (read on rank 0 only). On the other ranks
// args is filled in. Returns this rank's seeds.
std::vector<unsigned long> shareWork(Args &args, const std::vector<unsigned long> &allSeeds) {
  // The arguments travel as one text, each ended by a NUL character.
  std::string packed;
  if (rank == 0)
    for (const std::string *part :
         {&args.testFile, &args.model, &args.checker, &args.property, &args.trace})
      packed += *part + '\0';
  unsigned long length = packed.size();
  MPI_Bcast(&length, 1, MPI_UNSIGNED_LONG, 0, MPI_COMM_WORLD);
  packed.resize(length);
  MPI_Bcast(&packed[0], static_cast<int>(length), MPI_CHAR, 0, MPI_COMM_WORLD);
  if (rank != 0) {
    std::string::size_type at = 0;
    for (std::string *part :
         {&args.testFile, &args.model, &args.checker, &args.property, &args.trace}) {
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
// the C library generator seeded from rank 0's base seed (seedCLibrary),
// rand() + 1 (never 0), drawn again on a repeat so that no two workers share a seed.
std::vector<unsigned long> drawSeeds(int count) {
  seedCLibrary(runSeed());
  std::vector<unsigned long> seeds;
  std::set<unsigned long> drawn;
  while (static_cast<int>(seeds.size()) < count) {
    const unsigned long seed = static_cast<unsigned long>(std::rand()) + 1;
    if (drawn.insert(seed).second)
      seeds.push_back(seed);
  }
  return seeds;
}

// Waits for a nonblocking operation of the main thread, sleeping between
// tests (from 20 us, doubling up to 1 ms), so that a rank waiting for a
// slower one leaves its processor to the samples.
void await(MPI_Request &request) {
  std::chrono::microseconds pause(20);
  for (;;) {
    int done = 0;
    {
      std::lock_guard<std::mutex> lock(mpiCalls);
      MPI_Test(&request, &done, MPI_STATUS_IGNORE);
    }
    if (done != 0)
      return;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(1000));
  }
}

// One rank's part of an iteration, as rank 0 gathers it: its successes.
// Returns the P rank sums on rank 0.
std::vector<unsigned long> gatherBatches(const Batch &local) {
  unsigned long mine = local.successes;
  std::vector<unsigned long> all(rank == 0 ? static_cast<std::size_t>(processes) : 0);
  MPI_Request request;
  {
    std::lock_guard<std::mutex> lock(mpiCalls);
    MPI_Igather(&mine, 1, MPI_UNSIGNED_LONG, all.data(), 1, MPI_UNSIGNED_LONG, 0, MPI_COMM_WORLD,
                &request);
  }
  await(request);
  return all;
}

// What rank 0 says after each iteration, once its update pass has run:
// go on, or every test has decided.
enum : int { goOn = 0, decided = 1 };

// Rank 0 sends its state; every other rank passes anything and gets it.
int shareState(int state) {
  MPI_Request request;
  {
    std::lock_guard<std::mutex> lock(mpiCalls);
    MPI_Ibcast(&state, 1, MPI_INT, 0, MPI_COMM_WORLD, &request);
  }
  await(request);
  return state;
}

// The trace of this rank's thread t: "_r<rank>t<t>" in front of the
// trace's file name.
std::string rankTraceName(const Args &args, int t) {
  return workerTraceName(args.trace, "_r" + decimal(rank) + "t" + decimal(t));
}

// Before any team starts: every rank checks its own threads' traces (on its
// own file system) against the inputs, and all learn together whether every
// rank passed. A rank whose trace names an input writes its line and ends
// the job; the others wait for that end.
void guardTraces(const Args &args) {
  const TraceGuard guard(args.testFile, args);
  std::string clash;
  for (int t = 0; t < threads && clash.empty(); ++t)
    clash = guard.check(rankTraceName(args, t));
  int passed = clash.empty() ? 1 : 0;
  int everyRank = 0;
  MPI_Allreduce(&passed, &everyRank, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
  if (!clash.empty())
    fail(clash);
  if (everyRank == 0)
    for (;;)
      pause();
}

// This rank's team: T threads, each with its rankTraceName.
std::unique_ptr<TeamSampler> rankTeam(const Args &args, const std::vector<unsigned long> &seeds,
                                      std::vector<ReportField> fields) {
  return std::make_unique<TeamSampler>(
      threads,
      [args, seeds](int t) {
        return std::make_unique<Worker>(args, rankTraceName(args, t), seeds[t]);
      },
      std::move(fields));
}

// Rank 0's sampler: its own team's batch and the other ranks' together.
class MpiSampler : public Sampler {
public:
  explicit MpiSampler(std::unique_ptr<TeamSampler> team) : team_(std::move(team)) {}

  Batch next() override {
    // The iteration before this one left every test undecided.
    if (pending_)
      shareState(goOn);
    // A failure in iteration k comes only after every state up to k - 1,
    // so every decision that a waiting loop would have printed is out
    // before it. The same holds on every rank.
    Batch batch = team_->next();
    if (!batch.failure.empty())
      return batch;
    const std::vector<unsigned long> sums = gatherBatches(batch);
    batch.successes = 0;
    for (unsigned long sum : sums)
      batch.successes += sum;
    batch.samples = static_cast<unsigned long>(processes) * batch.samples;
    pending_ = true;
    return batch;
  }

  void finish() override {
    shareState(decided);
    team_->finish();
  }

  int threads() const override { return team_->threads(); }
  std::vector<ReportField> reportFields() const override { return team_->reportFields(); }

private:
  std::unique_ptr<TeamSampler> team_;
  bool pending_ = false;
};

// Every exit of every rank comes here. A failure, on any rank and from any
// thread, ends the whole job at once; its message has already been written
// and flushed. An orderly end finalises MPI, and rank 0 ending before the
// start (the usage text aside, only "No test requested") first tells the
// waiting ranks not to sample, so that they end with it.
void endJob(int status) {
  if (status != 0) {
    // Never released: the process ends here.
    mpiCalls.lock();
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
  guardTraces(args);
  const std::unique_ptr<TeamSampler> team = rankTeam(args, seeds, {});
  for (;;) {
    const Batch local = team->next();
    if (!local.failure.empty())
      failTool(local.failure);
    gatherBatches(local);
    if (shareState(goOn) == decided) {
      team->finish();
      endProcess(0);
    }
  }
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
  const std::string tooMany = teamSizeError(threads);
  if (!tooMany.empty())
    fail(tooMany);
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

std::unique_ptr<Sampler> makeSampler(const Args &args) {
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
  guardTraces(args);
  // Rank 0's processor time, all its threads together, over its T threads.
  return std::make_unique<MpiSampler>(
      rankTeam(args, seeds,
               {{"processes", "Number of processes", processes},
                {"threads", "Number of threads", threads}}));
}

} // namespace smc
