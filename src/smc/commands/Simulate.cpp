// `smc simulate` (see Simulate.h). With --seed S alone the run draws from
// CPython's generator seeded with S, so its trace is the one boolsim writes
// for the same model and seed; with --sample I it replays sample I of a
// checking run with seed S, on the sampling generator.
#include "Simulate.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <CLI/CLI.hpp>

#include "BnReader.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Model.h"
#include "Options.h"
#include "OutputFile.h"
#include "Outputs.h"
#include "Program.h"
#include "Run.h"
#include "RunDrawing.h"
#include "SimulateStudy.h"
#include "Status.h"
#include "TraceWriter.h"

namespace smc::cli {

using namespace smc::engine;

namespace {

std::string quoted(const std::string &s) { return "'" + s + "'"; }

// A stop signal during the run: the new files go, the old ones stay, and
// the process ends by the signal as before.
extern "C" void removeAndStop(int signal) {
  removeNewFiles();
  raise(signal);
}

// The error of an output that would replace an input (or the other
// output), or nothing. inputs: the files the model's reading read.
std::optional<std::string> replacesInput(const SimulateOptions &o,
                                         const std::vector<std::string> &modelInputs) {
  const Outputs outputs{o.output, o.svg};
  std::vector<InputFile> inputs;
  // A file that does not exist yet is no input.
  if (anyExists(outputs)) {
    for (const std::string &path : modelInputs)
      inputs.push_back({path, "model file"});
    if (o.model.initFile)
      inputs.push_back({*o.model.initFile, "start file"});
  }
  const std::optional<Clash> clash = findClash(outputs, inputs, ClashOrder::OutputsFirst);
  if (!clash)
    return std::nullopt;
  if (clash->sameOutput)
    return "the trace and the drawing are the same file " + quoted(*o.svg);
  return std::string(clash->output == 0 ? "cannot write trace " : "cannot write drawing ") +
         quoted(*outputs[clash->output]) + ": it is the " +
         (inputs[*clash->input].role == "start file" ? "start file " : "model ") +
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
  SimulateRequest request;
  request.model = o.model;
  Simulation simulation;
  std::string error;
  if (!prepareSimulation(request, simulation, error))
    return fail(error);
  if (std::optional<std::string> refused = replacesInput(o, simulation.model.inputs))
    return fail(*refused);

  // The seed: any decimal integer for CPython's generator; below 2^64 for
  // the sampling generator, as a checking run's seed is (the study checks).
  request.seed = o.seed;
  if (o.sample) {
    std::uint64_t index = 0;
    if (o.seed && !decimalBelow64(*o.sample, index))
      return fail("bad sample index " + quoted(*o.sample) +
                  ": expected a decimal integer from 0 to 18446744073709551615");
    request.sample = index;
  } else if (!o.seed) {
    request.seed = std::to_string(freshSeed());
    std::fprintf(stderr, "smc: seed %s (repeat this run with --seed %s)\n", request.seed->c_str(),
                 request.seed->c_str());
    std::fflush(stderr);
  }
  if (!checkSimulateRequest(request, simulation, error))
    return fail(error);

  // Both files are new files beside their targets until the run has been
  // written whole (OutputFile.h): a failure leaves both old files.
  OutputFile traceFile, svgFile;
  installStopHandler(removeAndStop);
  if (o.output)
    if (int e = traceFile.open(*o.output))
      return fail("cannot write trace " + quoted(*o.output) + ": " + std::strerror(e));
  if (o.svg)
    if (int e = svgFile.open(*o.svg))
      return fail("cannot write drawing " + quoted(*o.svg) + ": " + std::strerror(e));

  // The run written and drawn step by step as it goes.
  const Program &program = *simulation.program;
  Output trace(o.output ? traceFile.stream() : stdout);
  std::optional<Output> svgOut;
  std::optional<RunDrawing> drawing;
  if (o.svg) {
    svgOut.emplace(svgFile.stream());
    // Its title says what was run: the model (base name), seed, scheme, steps.
    std::string name = o.model.path;
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos)
      name = name.substr(slash + 1);
    std::string title = "Run of " + name + ": seed " + *request.seed;
    if (request.sample)
      title += ", sample " + std::to_string(*request.sample);
    title += std::string(", ") + schemeName(program.scheme()) + " scheme, " +
             std::to_string(program.steps()) + " steps";
    drawing.emplace(*svgOut, program.names(), program.steps(), title);
  }
  std::string &text = trace.buffer();
  appendTraceHeader(text, program.names());
  const std::size_t n = program.size();
  runSimulation(request, simulation, 0, [&](std::uint64_t t, const std::uint8_t *state) {
    appendTraceRow(text, t, state, n);
    trace.maybeFlush();
    if (drawing)
      drawing->step(t, state);
  });
  if (drawing)
    drawing->finish();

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
  if (svgOut) {
    svgOut->flush();
    if (svgOut->error())
      return svgError(svgOut->error());
  }
  if (std::optional<OutputFailure> failed = commitAll({&traceFile, &svgFile}))
    return failed->index == 0 ? traceError(failed->error) : svgError(failed->error);
  return 0;
}

} // namespace smc::cli

// Its row of the command table (Commands.h).
namespace smc::cli {
namespace {
const CommandRegistration simulateRow{
    {10, 10, "simulate runs a model once and writes its trace",
     [] { return localRow("simulate", addSimulateCommand, simulate); }}};
} // namespace
} // namespace smc::cli
