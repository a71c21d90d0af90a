// smcrun_par: the parallel sampling loop. A team of T OpenMP threads; in
// every iteration each thread draws one sample with its own trace file and
// its own simulator seed, then thread 0 alone, between two team barriers,
// merges the outcomes and runs the update pass. The barriers are the only
// synchronisation: each thread writes only its own outcome slot, and the
// all-decided flag changes only between the barriers.
#include <omp.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>

#include "Loop.h"
#include "Output.h"
#include "Report.h"
#include "Tools.h"
#include "Update.h"
#include "Worker.h"

namespace smc {

const char *const programName = "smcrun_par";

void programStart(int &, char **&argv) { waitPassively(argv); }

void usageExtra() {
  std::cout << "Compiled for OpenMP. Maximum number of threads: " << omp_get_max_threads()
            << std::endl
            << std::endl;
}

void sampleLoop(const Args &args, std::vector<Test *> &tests) {
  const StartTimes start = takeStartTimes();
  omp_set_dynamic(0);
  const int threads = omp_get_max_threads();
  std::vector<int> outcomes(threads, 0);
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  std::vector<unsigned long> seeds(threads);
  for (int j = 0; j < threads; ++j)
    seeds[j] = static_cast<unsigned long>(std::rand()) + 1;
  unsigned long samples = 0;
  unsigned long successes = 0;
  bool allDecided = false;
  bool teamShort = false;

#pragma omp parallel num_threads(threads)
  {
    const Args own = args;
    const int t = omp_get_thread_num();
    // Thread 0 checks the team size and every thread waits for the answer:
    // a short team draws no sample, and the error is reported once the team
    // has ended (ending the process from inside a team that has nothing to
    // wait for can leave the runtime's threads unjoined).
    if (t == 0)
      teamShort = omp_get_num_threads() != threads;
#pragma omp barrier
    if (!teamShort) {
      Worker worker(own, workerTraceName(own.trace, "_" + boost::lexical_cast<std::string>(t)),
                    seeds[t]);
      while (!allDecided) {
        if (worker.sample())
          outcomes[t] = 1;
#pragma omp barrier
        if (t == 0) {
          samples += static_cast<unsigned long>(threads);
          for (int &outcome : outcomes) {
            successes += static_cast<unsigned long>(outcome);
            outcome = 0;
          }
          allDecided = updatePass(tests, samples, successes);
        }
#pragma omp barrier
      }
    }
  }
  if (teamShort)
    fail("Error: cannot use maximum number of threads");

  std::cout << "Number of processors: " << omp_get_num_procs() << std::endl;
  std::cout << "Number of threads: " << threads << std::endl;
  printElapsed(start, threads);
  endProcess(0);
}

} // namespace smc
