// One sample drawer of a sampling loop: its own trace file, its own
// commands and, in a team, its own generator of simulator seeds (a GSL
// Mersenne Twister, seeded once). Each sample runs the simulator (with a
// fresh seed in a team) and then the checker, through the shared tool
// protocol.
#ifndef SMC_WORKER_H
#define SMC_WORKER_H

#include <string>

#include <gsl/gsl_rng.h>

#include "Frontend.h"
#include "Sampler.h"
#include "Tools.h"

namespace smc {

class Worker : public Drawer {
public:
  // The serial loop's drawer: the trace as given, no seed argument.
  explicit Worker(const Args &args);
  // A team's drawer: traceName is its own trace file; seed starts its
  // generator, whose next value in decimal ends every simulator command.
  Worker(const Args &args, const std::string &traceName, unsigned long seed);
  ~Worker() override;
  Worker(const Worker &) = delete;
  Worker &operator=(const Worker &) = delete;

  // Draws one sample: sets held to whether the property held, and returns
  // the failing tool's error line, or an empty text.
  std::string draw(bool &held) override;

  // The trace as the tools get it (toolPath of the trace name).
  std::string trace;
  Command checker;
  Command simulatorBase;
  // Null in the serial loop's drawer.
  gsl_rng *rng = nullptr;
};

// The threads of a team spend nearly all their time waiting for their
// simulator and checker. An OpenMP runtime that spins while it waits takes
// processor time from the samples still running, so unless the user has
// chosen a wait policy, this starts the program once more with a passive
// one (the runtime reads its policy only when it starts). If that fails,
// the program goes on with the default policy. Call it first thing, before
// any other work.
void waitPassively(char **argv);

} // namespace smc

#endif
