// `smc simulate` (see Simulate.h). With --seed S alone the run draws from
// CPython's generator seeded with S, so its trace is the one boolsim writes
// for the same model and seed; with --sample I it replays sample I of a
// checking run with seed S, on the sampling generator.
#include "Simulate.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <CLI/CLI.hpp>

#include "BnReader.h"
#include "CommandLine.h"
#include "FastRandom.h"
#include "Model.h"
#include "Options.h"
#include "OutputFile.h"
#include "Outputs.h"
#include "Program.h"
#include "PyRandom.h"
#include "RunDrawing.h"
#include "Simulator.h"
#include "Status.h"
#include "TraceWriter.h"

namespace smc::cli {

using namespace smc::engine;

namespace {

std::string quoted(const std::string &s) { return "'" + s + "'"; }

bool parseIndex(const std::string &text, std::uint64_t &value) {
  std::vector<std::uint32_t> key;
  if (!PyRandom::keyFromDecimal(text, key) || key.size() > 2)
    return false;
  value = key.empty() ? 0 : key[0] | (key.size() > 1 ? std::uint64_t{key[1]} << 32 : 0);
  return true;
}

// Runs the program once, writing the trace and the drawing as it goes.
template <class Rng>
void runOnce(const Program &program, Rng &rng, Output &trace, Output *svgOut) {
  Simulator sim(program);
  std::string &text = trace.buffer();
  appendTraceHeader(text, program.names());
  std::optional<RunDrawing> svg;
  if (svgOut)
    svg.emplace(*svgOut, program.names(), program.steps());
  const std::size_t n = program.size();
  sim.run(rng, [&](std::uint64_t t, const std::uint8_t *state) {
    appendTraceRow(text, t, state, n);
    trace.maybeFlush();
    if (svg)
      svg->step(t, state);
    return true;
  });
  if (svg)
    svg->finish();
}

// A stop signal during the run: the new files go, the old ones stay, and
// the process ends by the signal as before.
extern "C" void removeAndStop(int signal) {
  removeNewFiles();
  raise(signal);
}

void removeOnStop() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = removeAndStop;
  sigemptyset(&action.sa_mask);
  // The default action again once inside, so that raise ends the process.
  action.sa_flags = SA_RESETHAND;
  for (int s : {SIGINT, SIGTERM, SIGHUP})
    sigaction(s, &action, nullptr);
}

// The error of an output that would replace an input (or the other
// output), or nothing.
std::optional<std::string> replacesInput(const SimulateOptions &o) {
  const Outputs outputs{o.output, o.svg};
  std::vector<InputFile> inputs;
  std::string error;
  if (anyExists(outputs) && !appendModelInputs(o.model.path, inputs, error))
    return error;
  const std::optional<Clash> clash = findClash(outputs, inputs, ClashOrder::OutputsFirst);
  if (!clash)
    return std::nullopt;
  if (clash->sameOutput)
    return "the trace and the drawing are the same file " + quoted(*o.svg);
  return std::string(clash->output == 0 ? "cannot write trace " : "cannot write drawing ") +
         quoted(*outputs[clash->output]) + ": it is the model " +
         quoted(static_cast<const std::string &>(inputs[*clash->input].path));
}

// A text option of the given help, kept as typed.
CLI::Option *text(CLI::App *cmd, const std::string &name, std::optional<std::string> &into,
                  const std::string &help) {
  return cmd->add_option_function<std::string>(
      name, [&into](const std::string &v) { into = v; }, help);
}

} // namespace

CLI::App *addSimulateCommand(CLI::App &app, SimulateOptions &o) {
  CLI::App *cmd = app.add_subcommand(
      "simulate", "Run the model once and write its trace (the trace boolsim writes for the "
                  "same seed)");
  addModelArgument(*cmd, o.model);
  // The seed of CPython's generator may be of any size: only its digits are
  // checked here.
  text(cmd, "--seed", o.seed,
       "seed of the run, of any size (below 2^64 with --sample) (default: a fresh seed, shown "
       "on standard error)")
      ->type_name("UINT")
      ->transform(decimal());
  addOverrides(*cmd, o.model, "horizon: write steps 0..H");
  text(cmd, "--sample", o.sample,
       "replay sample I (below 2^64) of a checking run with seed --seed, on its sampling "
       "generator (default: a run of CPython's generator, as boolsim draws)")
      ->type_name("UINT")
      ->transform(decimal());
  text(cmd, "-o,--output", o.output, "write the trace to FILE (default: standard output)")
      ->type_name("FILE");
  text(cmd, "--svg", o.svg, "also draw the run as SVG into FILE (default: no drawing)")
      ->type_name("FILE");
  return cmd;
}

int simulate(const SimulateOptions &o) {
  ModelRun model;
  std::string error;
  if (!loadRun(o.model, model, error))
    return fail(error);
  if (std::optional<std::string> refused = replacesInput(o))
    return fail(*refused);

  // The seed: any decimal integer for CPython's generator; below 2^64 for
  // the sampling generator, as a checking run's seed is.
  std::vector<std::uint32_t> key;
  std::uint64_t sampleSeed = 0, sampleIndex = 0;
  if (o.sample) {
    if (!o.seed)
      return fail("--sample needs --seed, the seed of the checking run");
    if (!parseIndex(*o.sample, sampleIndex))
      return fail("bad sample index " + quoted(*o.sample) +
                  ": expected a decimal integer from 0 to 18446744073709551615");
    if (!parseIndex(*o.seed, sampleSeed))
      return fail("bad seed " + quoted(*o.seed) +
                  ": expected a decimal integer from 0 to 18446744073709551615");
  } else if (o.seed) {
    // Digits only, as the command line checked.
    PyRandom::keyFromDecimal(*o.seed, key);
  } else {
    std::random_device device;
    std::uint64_t fresh = (std::uint64_t{device()} << 32) | device();
    std::fprintf(stderr, "smc: seed %llu (repeat this run with --seed %llu)\n",
                 static_cast<unsigned long long>(fresh), static_cast<unsigned long long>(fresh));
    std::fflush(stderr);
    key = {static_cast<std::uint32_t>(fresh), static_cast<std::uint32_t>(fresh >> 32)};
    while (!key.empty() && key.back() == 0)
      key.pop_back();
  }

  // Both files are new files beside their targets until the run has been
  // written whole (OutputFile.h): a failure leaves both old files.
  OutputFile traceFile, svgFile;
  removeOnStop();
  if (o.output)
    if (int e = traceFile.open(*o.output))
      return fail("cannot write trace " + quoted(*o.output) + ": " + std::strerror(e));
  if (o.svg)
    if (int e = svgFile.open(*o.svg))
      return fail("cannot write drawing " + quoted(*o.svg) + ": " + std::strerror(e));

  Program program(model.network, model.settings);
  Output trace(o.output ? traceFile.stream() : stdout);
  std::optional<Output> svg;
  if (o.svg)
    svg.emplace(svgFile.stream());
  if (o.sample) {
    FastRandom rng = FastRandom::forSample(sampleSeed, sampleIndex);
    runOnce(program, rng, trace, svg ? &*svg : nullptr);
  } else {
    PyRandom rng(key);
    runOnce(program, rng, trace, svg ? &*svg : nullptr);
  }
  auto traceError = [&o](int e) {
    return fail(o.output ? "cannot write trace " + quoted(*o.output) + ": " + std::strerror(e)
                         : std::string("cannot write the trace: ") + std::strerror(e));
  };
  auto svgError = [&o](int e) {
    return fail("cannot write drawing " + quoted(*o.svg) + ": " + std::strerror(e));
  };
  trace.flush();
  if (trace.error())
    return traceError(trace.error());
  if (svg) {
    svg->flush();
    if (svg->error())
      return svgError(svg->error());
  }
  if (std::optional<OutputFailure> failed = commitAll({&traceFile, &svgFile}))
    return failed->index == 0 ? traceError(failed->error) : svgError(failed->error);
  return 0;
}

} // namespace smc::cli
