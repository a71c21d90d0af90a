// One worker of a parallel sampling loop.
#include "Worker.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>

#include <boost/lexical_cast.hpp>

#include "Tools.h"

namespace smc {

Worker::Worker(const Args &args, const std::string &traceName, unsigned long seed)
    : trace(toolPath(traceName)), checker(checkerCommand(args.checker, args.property, traceName)),
      simulatorBase(simulatorCommand(args.model, traceName)),
      rng(gsl_rng_alloc(gsl_rng_mt19937)) {
  gsl_rng_set(rng, seed);
}

Worker::~Worker() { gsl_rng_free(rng); }

bool Worker::sample() {
  // The seed text is the generator's next value in decimal, drawn anew for
  // every sample.
  runSimulator(withArgument(simulatorBase, boost::lexical_cast<std::string>(gsl_rng_get(rng))), trace);
  return runChecker(checker);
}

void waitPassively(char **argv) {
  if (std::getenv("OMP_WAIT_POLICY") != nullptr)
    return;
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0)
    return;
  self[length] = '\0';
  setenv("OMP_WAIT_POLICY", "passive", 1);
  execv(self, argv);
}

} // namespace smc
