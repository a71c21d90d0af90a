// `smc compare` (see Compare.h), the front end of the compare study
// (CompareStudy.h): the options, and the result lines and report, which
// process 0 alone writes under smc_mpi.
#include "Compare.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include <CLI/CLI.hpp>

#include "BnReader.h"
#include "CommandLine.h"
#include "Options.h"
#include "ResultWriter.h"
#include "Run.h"
#include "Status.h"

namespace smc::cli {

using namespace smc::engine;

namespace {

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
  c->add_option("MODEL_A", o.request.model.path, modelHelp)->type_name("FILE")->required();
  c->add_option("MODEL_B", o.request.pathB, "the second model, in any format the first may have")
      ->type_name("FILE")
      ->required();
  addPropertyArguments(*c, o.request.property, o.request.expression);
  auto number = [c](const std::string &name, double &into, const std::string &help) {
    addProbabilityOption(
        *c, name, [&into](double p) { into = p; }, help, true, "NUMBER")
        ->required();
  };
  number("--delta", o.request.delta,
         "half the width of the difference's interval at which the run stops; with --decide, "
         "the difference that counts as none");
  number("--confidence", o.request.confidence,
         "the probability that the interval holds p_B - p_A at every sample count");
  c->add_flag("--decide", o.request.decide,
              "stop as soon as the interval excludes 0 or lies inside [-delta, delta], and say "
              "which");
  addSamplingOptions(*c, o.request, reportedSeedHelp,
                     "stop after N sample pairs; an undecided run is reported so (exit status "
                     "3) (default: no limit)");
  c->add_flag("--json", o.json, "write JSON Lines (default: text)");
  addOverrides(*c, o.request.model, "horizon of both models: runs of steps 0..H");
  return c;
}

int compare(const CompareOptions &o, const Distribution &d) {
  // Every process checks the inputs alike; the primary one says what failed.
  CompareResult result;
  std::string error;
  if (!compareModels(o.request, d, result, error))
    return d.fail(error);
  const int exitStatus = result.status;
  if (!d.primary)
    return exitStatus;
  if (exitStatus == statusError)
    return d.fail("interrupted after " + std::to_string(result.comparison.samples) + " samples");

  StdoutWriter out(o.json);
  ResultWriter &writer = out.writer();
  const Comparison &c = result.comparison;
  writer.comparison(c);
  SessionReport report;
  report.paired = true;
  report.samples = c.samples;
  report.cpuSeconds = result.cpuSeconds;
  report.wallSeconds = result.wallSeconds;
  const bool several = d.processes > 1;
  report.extra = pairedFields(result.fieldsA, result.fieldsB);
  report.extra.insert(
      report.extra.end(),
      {{"seed", "Seed", result.seed},
       {"threads", several ? "Threads per process" : "Threads", result.threads},
       {"wall_milliseconds", "", static_cast<long long>(result.wallSeconds * 1000)}});
  // Under MPI the report names the processes (smc's report stays as it was).
  if (several)
    report.extra.insert(report.extra.end() - 2, {"processes", "Processes", d.processes});
  writer.report(report);
  return exitStatus;
}

} // namespace smc::cli
