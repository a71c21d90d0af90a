// smcrun_par: the parallel sampling loop. A team of T OpenMP threads; in
// every iteration each thread draws one sample with its own trace file and
// its own simulator seed, then thread 0 alone, between two team barriers,
// counts the T samples and runs the update pass.
#include <omp.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>

#include "Loop.h"
#include "Output.h"
#include "Report.h"
#include "Seed.h"
#include "Team.h"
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

void sampleLoop(const Args &args, std::vector<Test *> &tests, ResultWriter &writer) {
  const StartTimes start = takeStartTimes();
  const std::string seedProblem = seedError();
  if (!seedProblem.empty())
    fail(seedProblem);
  omp_set_dynamic(0);
  const int threads = omp_get_max_threads();
  std::srand(runSeed());
  std::vector<unsigned long> seeds(threads);
  for (int j = 0; j < threads; ++j)
    seeds[j] = static_cast<unsigned long>(std::rand()) + 1;
  unsigned long samples = 0;
  unsigned long successes = 0;
  runTeam(
      args, threads, seeds, [](int t) { return "_" + boost::lexical_cast<std::string>(t); },
      [&](unsigned long iterationSuccesses) {
        samples += static_cast<unsigned long>(threads);
        successes += iterationSuccesses;
        return updatePass(tests, samples, successes, writer);
      });

  SessionReport report = finishReport(start, threads, samples, successes);
  report.extra = {{"processors", "Number of processors", omp_get_num_procs()},
                  {"threads", "Number of threads", threads}};
  writer.report(report);
  endProcess(0);
}

} // namespace smc
