// `smc check`: the command line of the check study (CheckStudy.h): the
// tests of -t lines and -f files on a property of the model, their
// decisions, intervals and report as text or JSON Lines.
#ifndef SMC_CHECK_H
#define SMC_CHECK_H

#include <optional>
#include <string>

#include "CheckStudy.h"
#include "CommandLine.h"
#include "Distribution.h"
#include "Model.h"
#include "Options.h"
#include "ResultWriter.h"
#include "Run.h"

namespace CLI {
class App;
}

namespace smc::cli {

using CheckOptions = StudyOptions<CheckRequest>;

// Declares the subcommand `check` and its options on app (smc's and
// smc_mpi's).
CLI::App *addCheckCommand(CLI::App &app, CheckOptions &options);

// Runs the command; returns the exit status.
int check(const CheckOptions &options, const Distribution &distribution);

} // namespace smc::cli

#endif
