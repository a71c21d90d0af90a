// smcrun_par: the parallel sampling program. A team of T OpenMP threads,
// each drawing samples with its own trace file and its own simulator seeds;
// every T outcomes of one iteration reach the update pass together.
#include <omp.h>

#include <cstdlib>
#include <iostream>
#include <string>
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

const char *const programName = "smcrun_par";

namespace {

// Thread t's trace: "_" + t in front of the trace's file name.
std::string traceName(const Args &args, int t) {
  return workerTraceName(args.trace, "_" + boost::lexical_cast<std::string>(t));
}

} // namespace

void programStart(int &, char **&argv) { waitPassively(argv); }

void usageExtra() {
  std::cout << "Compiled for OpenMP. Maximum number of threads: " << omp_get_max_threads()
            << std::endl
            << std::endl;
}

std::unique_ptr<Sampler> makeSampler(const Args &args) {
  const std::string seedProblem = seedError();
  if (!seedProblem.empty())
    fail(seedProblem);
  omp_set_dynamic(0);
  const int threads = omp_get_max_threads();
  const std::string tooMany = teamSizeError(threads);
  if (!tooMany.empty())
    fail(tooMany);
  const TraceGuard guard(args.testFile, args);
  for (int t = 0; t < threads; ++t) {
    const std::string clash = guard.check(traceName(args, t));
    if (!clash.empty())
      fail(clash);
  }
  seedCLibrary(runSeed());
  std::vector<unsigned long> seeds(threads);
  for (int j = 0; j < threads; ++j)
    seeds[j] = static_cast<unsigned long>(std::rand()) + 1;
  return std::make_unique<TeamSampler>(
      threads,
      [args, seeds](int t) {
        return std::make_unique<Worker>(args, traceName(args, t), seeds[t]);
      },
      std::vector<ReportField>{{"processors", "Number of processors", omp_get_num_procs()},
                               {"threads", "Number of threads", threads}});
}

} // namespace smc
