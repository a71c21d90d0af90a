// `smc compare` (see Compare.h): the command line, the checks of both
// models and the property before the first sample, the consumer that feeds
// the paired outcomes to the confidence sequence in index order, and the
// result lines and report. Under smc_mpi (Distribution.h) the pairs are
// drawn by every process and fed on process 0, which alone writes.
#include "Compare.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <set>

#include <CLI/CLI.hpp>

#include "BernsteinSequence.h"
#include "BnReader.h"
#include "CommandLine.h"
#include "Options.h"
#include "ResultWriter.h"
#include "Run.h"
#include "RunFields.h"
#include "Sample.h"
#include "Status.h"

namespace smc::cli {

using namespace smc::engine;

namespace {

// Empty when both models have the same node names (in any order), else the
// line naming the first name of A missing from B, or else of B from A.
std::string nodeDifference(const std::string &pathA, const Network &a, const std::string &pathB,
                           const Network &b) {
  std::set<std::string> inA, inB;
  for (const auto &n : a.nodes)
    inA.insert(n.name);
  for (const auto &n : b.nodes)
    inB.insert(n.name);
  for (const auto &n : a.nodes)
    if (!inB.count(n.name))
      return "the models have different nodes: '" + n.name + "' is in " + pathA + " but not in " +
             pathB;
  for (const auto &n : b.nodes)
    if (!inA.count(n.name))
      return "the models have different nodes: '" + n.name + "' is in " + pathB + " but not in " +
             pathA;
  return "";
}

bool sameValue(const ReportValue &x, const ReportValue &y) {
  return x.kind == y.kind && x.integer == y.integer && x.real == y.real && x.text == y.text &&
         x.table == y.table;
}

// The run fields of both models: the model lines of each ("Model A",
// "model_a"), and each other line once where the models agree, else once
// for each ("Noise A", "noise_a").
std::vector<ReportField> pairedFields(const std::vector<ReportField> &a,
                                      const std::vector<ReportField> &b) {
  std::vector<ReportField> out;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool model = a[i].key == "model" || a[i].key == "format" || a[i].title == "Model";
    if (!model && sameValue(a[i].value, b[i].value)) {
      out.push_back(a[i]);
      continue;
    }
    for (const auto &[f, side] : {std::pair{&a[i], "a"}, std::pair{&b[i], "b"}}) {
      ReportField g = *f;
      if (!g.key.empty())
        g.key += std::string("_") + side;
      if (!g.title.empty())
        g.title += std::string(" ") + (side[0] == 'a' ? "A" : "B");
      out.push_back(g);
    }
  }
  return out;
}

} // namespace

CLI::App *addCompareCommand(CLI::App &app, CompareOptions &o) {
  CLI::App *c = app.add_subcommand(
      "compare", "Estimate the probability that a BLTL property holds on two models with the "
                 "same nodes, and their difference with an anytime-valid confidence interval");
  c->add_option("MODEL_A", o.model.path, modelHelp)->type_name("FILE")->required();
  c->add_option("MODEL_B", o.pathB, "the second model, in any format the first may have")
      ->type_name("FILE")
      ->required();
  addPropertyArguments(*c, o.property, o.expression);
  auto number = [c](const std::string &name, double &into, const std::string &help) {
    addProbabilityOption(
        *c, name, [&into](double p) { into = p; }, help, true, "NUMBER")
        ->required();
  };
  number("--delta", o.delta,
         "half the width of the difference's interval at which the run stops; with --decide, "
         "the difference that counts as none");
  number("--confidence", o.confidence,
         "the probability that the interval holds p_B - p_A at every sample count");
  c->add_flag("--decide", o.decide,
              "stop as soon as the interval excludes 0 or lies inside [-delta, delta], and say "
              "which");
  addThreadsOption(*c, o.threads);
  addSeedOption(*c, o.seed,
                "seed of the run (default: a fresh seed, given in the report)");
  addMaxSamplesOption(*c, o.maxSamples,
                      "stop after N sample pairs; an undecided run is reported so (exit status 3) (default: "
       "no limit)");
  c->add_flag("--json", o.json, "write JSON Lines (default: text)");
  addOverrides(*c, o.model, "horizon of both models: runs of steps 0..H");
  return c;
}

int compare(const CompareOptions &o, const Distribution &d) {
  // Every process checks the inputs alike; the primary one says what failed.
  const std::uint64_t seed = resolveSeed(o.seed, d);
  const unsigned threads = resolveThreads(o.threads);

  // Both models under the same overrides.
  ModelOptions optionsB = o.model;
  optionsB.path = o.pathB;
  ModelRun a, b;
  std::string error;
  if (!loadRun(o.model, a, error) || !loadRun(optionsB, b, error))
    return d.fail(error);
  error = nodeDifference(o.model.path, a.network, o.pathB, b.network);
  if (!error.empty())
    return d.fail(error);
  const Program programA(a.network, a.settings), programB(b.network, b.settings);
  PropertySource source;
  std::optional<bltl::Monitor> monitorA, monitorB;
  if (!readPropertySource(o.property, o.expression, source, error) ||
      !buildMonitor(source, programA.names(), monitorA, error) ||
      !buildMonitor(source, programB.names(), monitorB, error))
    return d.fail(error);

  installSignals();
  DifferenceSequence sequence(o.confidence);
  ComparisonEnd end = ComparisonEnd::Undecided;
  const double delta = o.delta;
  auto ended = [&]() {
    const double lo = sequence.lower(), hi = sequence.upper();
    if (o.decide) {
      if (lo > 0)
        return ComparisonEnd::Raises;
      if (hi < 0)
        return ComparisonEnd::Lowers;
      if (lo >= -delta && hi <= delta)
        return ComparisonEnd::Within;
      return ComparisonEnd::Undecided;
    }
    return hi - lo <= 2 * delta ? ComparisonEnd::Narrow : ComparisonEnd::Undecided;
  };

  const double cpuStart = cpuSeconds();
  const auto wallStart = std::chrono::steady_clock::now();
  SampleFactory factory = [&]() -> SampleFunction {
    auto sampleA = std::make_shared<PropertySample>(programA, *monitorA, seed, &interrupted);
    auto sampleB = std::make_shared<PropertySample>(programB, *monitorB, seed, &interrupted);
    return [sampleA, sampleB](std::uint64_t i) {
      return static_cast<std::uint8_t>((*sampleA)(i) | ((*sampleB)(i) << 1));
    };
  };
  Consumer consumer = [&](std::uint64_t, const std::uint8_t *outcomes, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      sequence.add(outcomes[k] & 1u, outcomes[k] & 2u);
      end = ended();
      if (end != ComparisonEnd::Undecided)
        return false;
    }
    return true;
  };
  const SamplerConfig config = samplingConfig(threads, o.maxSamples);
  const SamplerResult ran = d.run(config, factory, consumer);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const bool decided = end != ComparisonEnd::Undecided;
  int exitStatus = ran.cancelled || (interrupted.load() && !decided) ? statusError
                   : decided                                         ? statusDecided
                                                                     : statusUndecided;
  const double cpu = d.conclude(cpuSeconds() - cpuStart, exitStatus);
  if (!d.primary)
    return exitStatus;
  if (exitStatus == statusError)
    return d.fail("interrupted after " + std::to_string(sequence.samples()) + " samples");

  TextWriter text(std::cout, ReportStyle::Summary);
  JsonLinesWriter json(std::cout);
  ResultWriter &writer = o.json ? static_cast<ResultWriter &>(json) : text;
  Comparison c;
  c.samples = sequence.samples();
  c.successesA = sequence.successesA();
  c.successesB = sequence.successesB();
  const double n = static_cast<double>(c.samples);
  c.estimateA = c.samples ? static_cast<double>(c.successesA) / n : 0;
  c.estimateB = c.samples ? static_cast<double>(c.successesB) / n : 0;
  c.estimate = sequence.estimate();
  c.lower = sequence.lower();
  c.upper = sequence.upper();
  c.coverage = o.confidence;
  c.delta = delta;
  c.end = end;
  writer.comparison(c);
  SessionReport report;
  report.paired = true;
  report.samples = c.samples;
  report.cpuSeconds = cpu;
  report.wallSeconds = wall;
  const bool several = d.processes > 1;
  report.extra = pairedFields(runFields(o.model.path, a), runFields(o.pathB, b));
  report.extra.insert(report.extra.end(),
                      {{"seed", "Seed", seed},
                       {"threads", several ? "Threads per process" : "Threads", threads},
                       {"wall_milliseconds", "", static_cast<long long>(wall * 1000)}});
  // Under MPI the report names the processes (smc's report stays as it was).
  if (several)
    report.extra.insert(report.extra.end() - 2, {"processes", "Processes", d.processes});
  writer.report(report);
  return exitStatus;
}

} // namespace smc::cli
