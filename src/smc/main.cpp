// smc: the command line of the in-process engine (simulate, check, compare, sweep,
// convert, attractors, timecourse). It declares the subcommands, whose
// options each command
// declares itself (CLI11), and hands the options to their commands;
// CLI11 reports bad command lines by exceptions, caught here and turned
// into the usual one error line and status 1, as is a team of threads
// that the system cannot start.
#include <cstdio>
#include <string>
#include <system_error>

#include <CLI/CLI.hpp>

#include "Check.h"
#include "CommandLine.h"
#include "Compare.h"
#include "Convert.h"
#include "FindAttractors.h"
#include "OutputFile.h"
#include "Simulate.h"
#include "Sweep.h"
#include "Timecourse.h"
#include "Version.h"

namespace {

int run(int argc, char **argv) {
  CLI::App app{"smc: statistical model checking of Boolean networks, in one process.\n"
               "simulate runs a model once and writes its trace, check estimates or tests the\n"
               "probability that a BLTL property holds, compare estimates it on two models and\n"
               "their difference, convert writes a model in another format, attractors lists\n"
               "the attractors of its noise-free dynamics, timecourse the probability that each\n"
               "node is on at each step, sweep checks a property over noise rates, horizons or\n"
               "knock-outs;\n"
               "smc SUBCOMMAND --help lists the options of each.\n"
               "A model is a .bn file (rules, initial values, @steps/@scheme/@noise settings),\n"
               "a .bnet, BoolNet text or SBML-qual file."};
  app.name("smc");
  app.require_subcommand(1);

  smc::cli::SimulateOptions sim;
  CLI::App *simulate = smc::cli::addSimulateCommand(app, sim);
  smc::cli::ConvertOptions conv;
  CLI::App *convert = smc::cli::addConvert(app, conv);
  smc::cli::CheckOptions chk;
  CLI::App *check = smc::cli::addCheckCommand(app, chk);
  smc::cli::AttractorsOptions attr;
  CLI::App *attractors = smc::cli::addAttractors(app, attr);
  smc::cli::TimecourseOptions tc;
  CLI::App *timecourse = smc::cli::addTimecourseCommand(app, tc);
  smc::cli::CompareOptions cmp;
  CLI::App *compare = smc::cli::addCompareCommand(app, cmp);
  smc::cli::SweepOptions swp;
  CLI::App *sweepCmd = smc::cli::addSweepCommand(app, swp);
  smc::cli::addVersionFlags(app, std::string("smc ") + SMC_VERSION);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &e) {
    if (e.get_exit_code() == 0)
      return app.exit(e);
    std::fprintf(stderr, "smc: %s\n", e.what());
    return 1;
  }
  auto dispatch = [&]() {
    if (simulate->parsed())
      return smc::cli::simulate(sim);
    if (convert->parsed())
      return smc::cli::convert(conv);
    if (check->parsed())
      return smc::cli::check(chk, smc::cli::localDistribution());
    if (attractors->parsed())
      return smc::cli::attractors(attr, smc::cli::localDistribution());
    if (timecourse->parsed())
      return smc::cli::timecourse(tc, smc::cli::localDistribution());
    if (compare->parsed())
      return smc::cli::compare(cmp, smc::cli::localDistribution());
    if (sweepCmd->parsed())
      return smc::cli::sweep(swp, smc::cli::localDistribution());
    return 1;
  };
  // A team that the system cannot start (engine::startTeam) ends the
  // command here, its threads joined, its outputs' new files removed.
  try {
    return dispatch();
  } catch (const std::system_error &e) {
    std::fprintf(stderr, "smc: %s; fewer --threads may fit\n", e.what());
    std::fflush(stderr);
    return 1;
  }
}

} // namespace

int main(int argc, char **argv) {
  // Every result goes to standard output or a file: one that could not be
  // written is an error, whichever command wrote it.
  smc::watchStdout("smc");
  return smc::finishStdout(run(argc, argv));
}
