// One sample drawer of a sampling loop.
#include "Worker.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>

#include <boost/lexical_cast.hpp>

namespace smc {

// Runs the simulator and then the checker for each sample, with commands built once at
// construction. Whether a worker holds a generator decides if draw adds a seed to the simulator
// command. A separate function restarts the program with a passive OpenMP wait policy.
Worker::Worker(const Args &args)
    : trace(toolPath(args.trace)), checker(checkerCommand(args.checker, args.property, args.trace)),
      simulatorBase(simulatorCommand(args.model, args.trace)) {}

Worker::Worker(const Args &args, const std::string &traceName, unsigned long seed)
    : trace(toolPath(traceName)), checker(checkerCommand(args.checker, args.property, traceName)),
      simulatorBase(simulatorCommand(args.model, traceName)),
      rng(gsl_rng_alloc(gsl_rng_mt19937)) {
  gsl_rng_set(rng, seed);
}

Worker::~Worker() {
  if (rng != nullptr)
    gsl_rng_free(rng);
}

std::string Worker::draw(bool &held) {
  held = false;
  // A team's seed text is the generator's next value in decimal, drawn anew
  // for every sample.
  const std::string error =
      rng == nullptr
          ? simulate(simulatorBase, trace)
          : simulate(withArgument(simulatorBase, boost::lexical_cast<std::string>(gsl_rng_get(rng))),
                     trace);
  // A simulator failure skips the checker, and held stays false.
  if (!error.empty())
    return error;
  return check(checker, held);
}

void waitPassively(char **argv) {
  // This also ends the restart: the new process finds the variable set below and returns here.
  if (std::getenv("OMP_WAIT_POLICY") != nullptr)
    return;
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0)
    return;
  // readlink adds no terminating NUL; the size passed above keeps one byte free for it.
  self[length] = '\0';
  setenv("OMP_WAIT_POLICY", "passive", 1);
  execv(self, argv);
}

} // namespace smc
