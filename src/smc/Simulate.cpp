// `smc simulate` (see Simulate.h). With --seed S alone the run draws from
// CPython's generator seeded with S, so its trace is the one boolsim writes
// for the same model and seed; with --sample I it replays sample I of a
// checking run with seed S, on the sampling generator.
#include "Simulate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <CLI/CLI.hpp>

#include "BnReader.h"
#include "CommandLine.h"
#include "FastRandom.h"
#include "Program.h"
#include "PyRandom.h"
#include "Simulator.h"
#include "TraceWriter.h"

namespace smc::cli {

using namespace smc::engine;

namespace {

int fail(const std::string &line) {
  std::fprintf(stderr, "smc: %s\n", line.c_str());
  std::fflush(stderr);
  return 1;
}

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
  std::optional<SvgWriter> svg;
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

struct File {
  std::FILE *f = nullptr;
  ~File() {
    if (f)
      std::fclose(f);
  }
};

// Flushes the output and closes its file (standard output stays open);
// returns the errno of a failure, else 0.
int finish(Output &out, File &file) {
  out.flush();
  int e = out.error();
  if (file.f) {
    if (std::fclose(file.f) != 0 && e == 0)
      e = errno ? errno : EIO;
    file.f = nullptr;
  }
  return e;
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

  File traceFile, svgFile;
  if (o.output && !(traceFile.f = std::fopen(o.output->c_str(), "wb")))
    return fail("cannot write trace " + quoted(*o.output) + ": " + std::strerror(errno));
  if (o.svg && !(svgFile.f = std::fopen(o.svg->c_str(), "wb")))
    return fail("cannot write drawing " + quoted(*o.svg) + ": " + std::strerror(errno));

  Program program(model.network, model.settings);
  Output trace(traceFile.f ? traceFile.f : stdout);
  std::optional<Output> svg;
  if (svgFile.f)
    svg.emplace(svgFile.f);
  if (o.sample) {
    FastRandom rng = FastRandom::forSample(sampleSeed, sampleIndex);
    runOnce(program, rng, trace, svg ? &*svg : nullptr);
  } else {
    PyRandom rng(key);
    runOnce(program, rng, trace, svg ? &*svg : nullptr);
  }
  if (int e = finish(trace, traceFile))
    return fail(o.output ? "cannot write trace " + quoted(*o.output) + ": " + std::strerror(e)
                         : std::string("cannot write the trace: ") + std::strerror(e));
  if (svg)
    if (int e = finish(*svg, svgFile))
      return fail("cannot write drawing " + quoted(*o.svg) + ": " + std::strerror(e));
  return 0;
}

} // namespace smc::cli
