// What each sampling program supplies to the shared entry point: its name
// for the usage text, any lines it adds after the usage text, and the
// sampler of its session. Everything else is shared (main.cpp).
#ifndef SMC_DRIVERPROGRAM_H
#define SMC_DRIVERPROGRAM_H

#include <memory>

#include "Frontend.h"
#include "Sampler.h"

namespace smc {

extern const char *const programName;

// Runs before anything else. A program whose work is spread over several
// processes starts them here; a process that only samples for another one
// never returns from it.
void programStart(int &argc, char **&argv);

// Lines written to standard output after the usage text.
void usageExtra();

// The sampler of the session, once the front end has read the arguments
// and the tests. A problem that stops the run before any sample (a bad
// SMC_SEED) ends the process with its line.
std::unique_ptr<Sampler> makeSampler(const Args &args);

} // namespace smc

#endif
