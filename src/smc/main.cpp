// smc: the command line of the in-process engine (simulate, check, compare, sweep,
// convert, attractors, timecourse): the program's help and every subcommand
// of the command table (Commands.h), run in this process.
#include <string>

#include <CLI/CLI.hpp>

#include "Commands.h"
#include "OutputFile.h"
#include "Version.h"

namespace {

int run(int argc, char **argv) {
  // What each subcommand does is said beside the command table.
  CLI::App app{"smc: statistical model checking of Boolean networks, in one process.\n" +
               smc::cli::programSummary()};
  app.name("smc");
  return smc::cli::runProgram(app, std::string("smc ") + SMC_VERSION, false, argc, argv,
                              smc::cli::localDistribution());
}

} // namespace

int main(int argc, char **argv) {
  // Every result goes to standard output or a file: one that could not be
  // written is an error, whichever command wrote it.
  smc::watchStdout("smc");
  return smc::finishStdout(run(argc, argv));
}
