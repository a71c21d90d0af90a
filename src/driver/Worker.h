// One worker of a parallel sampling loop: a thread with its own trace file,
// its own commands and its own generator of simulator seeds (a GSL Mersenne
// Twister, seeded once). Each sample runs the simulator with a fresh seed
// and then the checker, through the shared tool protocol.
#ifndef SMC_WORKER_H
#define SMC_WORKER_H

#include <string>

#include <gsl/gsl_rng.h>

#include "Frontend.h"
#include "Tools.h"

namespace smc {

class Worker {
public:
  // traceName is the worker's own trace file; seed starts its generator.
  Worker(const Args &args, const std::string &traceName, unsigned long seed);
  ~Worker();
  Worker(const Worker &) = delete;
  Worker &operator=(const Worker &) = delete;

  // Draws one sample and returns whether the property held. A tool failure
  // ends the process with its message.
  bool sample();

  // The trace as the tools get it (toolPath of traceName).
  std::string trace;
  Command checker;
  Command simulatorBase;
  gsl_rng *rng;
};

// The workers spend nearly all their time waiting: for their simulator and
// checker, and at the barriers for the slowest sample of the iteration. An
// OpenMP runtime that spins while it waits takes processor time from the
// samples still running, so unless the user has chosen a wait policy, this
// starts the program once more with a passive one (the runtime reads its
// policy only when it starts). If that fails, the program goes on with the
// default policy. Call it first thing, before any other work.
void waitPassively(char **argv);

} // namespace smc

#endif
