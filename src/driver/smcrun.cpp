// smcrun: the serial sampling program. One sample at a time: the simulator
// writes the trace, the checker judges it, and the cumulative counts go to
// the update pass after every sample.
#include "Output.h"
#include "DriverProgram.h"
#include "Seed.h"
#include "SerialSampler.h"
#include "Tools.h"
#include "TraceGuard.h"
#include "Worker.h"

namespace smc {

const char *const programName = "smcrun";

// One tool at a time: each may have the terminal from its start.
void programStart(int &, char **&) { handTerminalAtStart(); }

void usageExtra() {}

std::unique_ptr<Sampler> makeSampler(const Args &args) {
  // Only Lai's tie-breaking draws from the base seed here, but a seed that
  // the user asked for and did not get is an error in every program.
  const std::string seedProblem = seedError();
  if (!seedProblem.empty())
    fail(seedProblem);
  const std::string clash = TraceGuard(args.testFile, args).check(args.trace);
  if (!clash.empty())
    fail(clash);
  return std::make_unique<SerialSampler>(std::make_unique<Worker>(args));
}

} // namespace smc
