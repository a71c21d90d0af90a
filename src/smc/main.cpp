// smc: the command line of the in-process engine (simulate, check). It declares the
// subcommands and options with CLI11 and hands them to their commands;
// CLI11 reports bad command lines by exceptions, caught here and turned
// into the usual one error line and status 1.
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "Convert.h"
#include "Check.h"
#include "FindAttractors.h"
#include "Simulate.h"
#include "Version.h"

namespace {

// An option kept as the text given, checked by the command itself.
template <class T>
CLI::Option *text(CLI::App *app, const std::string &name, T &into, const std::string &help) {
  return app->add_option_function<std::string>(
      name, [&into](const std::string &v) { into = v; }, help);
}

} // namespace

int main(int argc, char **argv) {
  CLI::App app{"smc: statistical model checking of Boolean networks, in one process.\n"
               "A model is a .bn file (rules, initial values, @steps/@scheme/@noise settings),\n"
               "a .bnet, BoolNet text or SBML-qual file."};
  app.name("smc");
  app.set_version_flag("--version", std::string("smc ") + SMC_VERSION);
  app.require_subcommand(1);

  smc::cli::SimulateOptions sim;
  CLI::App *simulate = app.add_subcommand(
      "simulate", "Run the model once and write its trace (the trace boolsim writes for the "
                  "same seed)");
  simulate->add_option("MODEL", sim.model, "the model file (.bn, .bnet, BoolNet, SBML-qual)")
      ->required();
  text(simulate, "--seed", sim.seed,
       "seed of the run (decimal, 0 or greater); without it a fresh seed is drawn and shown");
  text(simulate, "--steps", sim.steps, "horizon: write steps 0..H (overrides @steps)");
  text(simulate, "--scheme", sim.scheme, "update scheme: sync, async or single (overrides @scheme)");
  text(simulate, "--noise", sim.noise,
       "flip probability of every node per step (overrides every @noise)");
  text(simulate, "--sample", sim.sample,
       "replay sample I of a checking run with seed --seed (its sampling generator)");
  text(simulate, "-o,--output", sim.output, "write the trace to FILE (default: standard output)");
  text(simulate, "--svg", sim.svg, "also draw the run as SVG into FILE");

  smc::cli::ConvertOptions conv;
  CLI::App *convert = smc::cli::addConvert(app, conv);
  smc::cli::CheckOptions chk;
  CLI::App *check = smc::cli::addCheckCommand(app, chk);
  smc::cli::AttractorsOptions attr;
  CLI::App *attractors = smc::cli::addAttractors(app, attr);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &e) {
    if (e.get_exit_code() == 0)
      return app.exit(e);
    std::fprintf(stderr, "smc: %s\n", e.what());
    return 1;
  }
  if (simulate->parsed())
    return smc::cli::simulate(sim);
  if (convert->parsed())
    return smc::cli::convert(conv);
  if (check->parsed())
    return smc::cli::check(chk, smc::cli::localDistribution());
  if (attractors->parsed())
    return smc::cli::attractors(attr);
  return 1;
}
