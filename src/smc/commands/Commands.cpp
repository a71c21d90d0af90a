// The command table and the programs' skeleton (see Commands.h).
#include "Commands.h"

#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

#include "Check.h"
#include "CommandLine.h"
#include "Compare.h"
#include "Convert.h"
#include "FindAttractors.h"
#include "Formats.h"
#include "Simulate.h"
#include "Sweep.h"
#include "Timecourse.h"

namespace smc::cli {

namespace {

// A row whose options are an Options value shared by its add and its run.
template <class Options>
Command row(const char *name, CLI::App *(*add)(CLI::App &, Options &),
            int (*run)(const Options &, const Distribution &), bool distributed) {
  auto options = std::make_shared<Options>();
  return {name, [options, add](CLI::App &app) { return add(app, *options); },
          [options, run](const Distribution &d) { return run(*options, d); }, distributed};
}

// The commands that run in this process alone take no Distribution.
template <class Options>
Command local(const char *name, CLI::App *(*add)(CLI::App &, Options &),
              int (*run)(const Options &)) {
  auto options = std::make_shared<Options>();
  return {name, [options, add](CLI::App &app) { return add(app, *options); },
          [options, run](const Distribution &) { return run(*options); }, false};
}

} // namespace

std::vector<Command> commandTable() {
  return {local("simulate", addSimulateCommand, simulate),
          local("convert", addConvert, convert),
          row("check", addCheckCommand, check, true),
          row("attractors", addAttractors, attractors, true),
          row("timecourse", addTimecourseCommand, timecourse, true),
          row("compare", addCompareCommand, compare, true),
          row("sweep", addSweepCommand, sweep, true)};
}

std::string programSummary() {
  return "simulate runs a model once and writes its trace, check estimates or tests the\n"
         "probability that a BLTL property holds, compare estimates it on two models and\n"
         "their difference, convert writes a model in another format, attractors lists\n"
         "the attractors of its noise-free dynamics, timecourse the probability that each\n"
         "node is on at each step, sweep checks a property over noise rates, horizons or\n"
         "knock-outs;\n"
         "smc SUBCOMMAND --help lists the options of each.\n" +
         engine::formats::programModelHelp();
}

int runProgram(CLI::App &app, const std::string &version, bool distributedOnly, int argc,
               char **argv, const Distribution &d) {
  app.require_subcommand(1);
  std::vector<Command> table = commandTable();
  std::vector<std::pair<CLI::App *, const Command *>> declared;
  for (const Command &c : table)
    if (c.distributed || !distributedOnly)
      declared.emplace_back(c.add(app), &c);
  addVersionFlags(app, version);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &e) {
    if (e.get_exit_code() == 0)
      return d.primary ? app.exit(e) : 0;
    if (d.primary)
      std::fprintf(stderr, "%s: %s\n", app.get_name().c_str(), e.what());
    return 1;
  }
  for (const auto &[sub, command] : declared)
    if (sub->parsed()) {
      if (distributedOnly)
        return command->run(d);
      // In one process, a team that the system cannot start
      // (engine::startTeam) ends the command here, its threads joined,
      // its outputs' new files removed.
      try {
        return command->run(d);
      } catch (const std::system_error &e) {
        std::fprintf(stderr, "%s: %s; fewer --threads may fit\n", app.get_name().c_str(), e.what());
        std::fflush(stderr);
        return 1;
      }
    }
  return 1;
}

} // namespace smc::cli
