// smcrun: the serial sampling loop. One sample at a time: the simulator
// writes the trace, the checker judges it, and the cumulative counts go to
// the update pass after every sample.
#include <cstdlib>
#include <iostream>

#include "Loop.h"
#include "Output.h"
#include "Report.h"
#include "Seed.h"
#include "Tools.h"
#include "Update.h"

namespace smc {

const char *const programName = "smcrun";

void programStart(int &, char **&) {}

void usageExtra() {}

void sampleLoop(const Args &args, std::vector<Test *> &tests, ResultWriter &writer) {
  const StartTimes start = takeStartTimes();
  // Only Lai's tie-breaking draws from the base seed here, but a seed that
  // the user asked for and did not get is an error in every program.
  const std::string seedProblem = seedError();
  if (!seedProblem.empty())
    fail(seedProblem);
  const Command checker = checkerCommand(args.checker, args.property, args.trace);
  const Command simulator = simulatorCommand(args.model, args.trace);
  const std::string trace = toolPath(args.trace);
  unsigned long samples = 0;
  unsigned long successes = 0;
  bool allDecided = false;
  while (!allDecided) {
    runSimulator(simulator, trace);
    if (runChecker(checker))
      ++successes;
    ++samples;
    allDecided = updatePass(tests, samples, successes, writer);
  }
  writer.report(finishReport(start, 1, samples, successes));
  endProcess(0);
}

} // namespace smc
