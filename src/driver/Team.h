// The team of a parallel sampling loop, shared by smcrun_par and smcrun_mpi:
// T OpenMP threads, each a Worker drawing one sample per iteration, and,
// between two team barriers, thread 0 alone merging the iteration's
// outcomes. The barriers are the only synchronisation: each thread writes
// only its own outcome slot, and the all-decided flag changes only between
// them. Header only, since only the programs are compiled with OpenMP.
#ifndef SMC_TEAM_H
#define SMC_TEAM_H

#include <omp.h>

#include <string>
#include <vector>

#include "Frontend.h"
#include "Output.h"
#include "Tools.h"
#include "Worker.h"

namespace smc {

// Runs the team until merge says that every test has decided. prefix(t) is
// the text put in front of the file-name part of thread t's trace; seeds[t]
// starts its seed generator. merge(successes) gets the number of thread
// outcomes of the iteration that were successes, runs on thread 0 only, and
// returns whether every test has decided.
template <class Prefix, class Merge>
void runTeam(const Args &args, int threads, const std::vector<unsigned long> &seeds, Prefix prefix,
             Merge merge) {
  std::vector<int> outcomes(threads, 0);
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
      Worker worker(own, workerTraceName(own.trace, prefix(t)), seeds[t]);
      while (!allDecided) {
        if (worker.sample())
          outcomes[t] = 1;
#pragma omp barrier
        if (t == 0) {
          unsigned long iterationSuccesses = 0;
          for (int &outcome : outcomes) {
            iterationSuccesses += static_cast<unsigned long>(outcome);
            outcome = 0;
          }
          allDecided = merge(iterationSuccesses);
        }
#pragma omp barrier
      }
    }
  }
  if (teamShort)
    fail("Error: cannot use maximum number of threads");
}

} // namespace smc

#endif
