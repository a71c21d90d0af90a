// smc: the command line of the in-process engine (simulate, check, compare, sweep,
// convert, attractors, timecourse): the program's help and every subcommand
// of the command table (Commands.h), run in this process.
#include <string>

#include <CLI/CLI.hpp>

#include "Commands.h"
#include "Formats.h"
#include "OutputFile.h"
#include "Version.h"

namespace {

int run(int argc, char **argv) {
  // The formats' sentence comes from their table (Formats.h).
  CLI::App app{"smc: statistical model checking of Boolean networks, in one process.\n"
               "simulate runs a model once and writes its trace, check estimates or tests the\n"
               "probability that a BLTL property holds, compare estimates it on two models and\n"
               "their difference, convert writes a model in another format, attractors lists\n"
               "the attractors of its noise-free dynamics, timecourse the probability that each\n"
               "node is on at each step, sweep checks a property over noise rates, horizons or\n"
               "knock-outs;\n"
               "smc SUBCOMMAND --help lists the options of each.\n" +
               smc::engine::formats::programModelHelp()};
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
