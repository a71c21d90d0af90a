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
#include "Commands.h"
#include "Options.h"
#include "ResultWriter.h"
#include "Run.h"
#include "Status.h"

namespace smc::cli {

using namespace smc::engine;

namespace {

bool sameValue(const ReportValue &x, const ReportValue &y) {
  return x.kind == y.kind && x.integer == y.integer && x.real == y.real && x.text == y.text &&
         x.table == y.table && x.assignments == y.assignments;
}

// The run fields of both models: the model lines of each ("Model A",
// "model_a"), and each other line once where the models agree, else once
// for each ("Noise A", "noise_a"). A list of conditions that one model
// has and the other not reads "none" for the other ("Fixed A: none").
std::vector<ReportField> pairedFields(const std::vector<ReportField> &a,
                                      const std::vector<ReportField> &b) {
  std::vector<ReportField> out;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool model = a[i].key == "model" || a[i].key == "format" || a[i].title == "Model";
    if (!model && sameValue(a[i].value, b[i].value)) {
      out.push_back(a[i]);
      continue;
    }
    const std::string &title = a[i].title.empty() ? b[i].title : a[i].title;
    for (const auto &[f, side] : {std::pair{&a[i], "a"}, std::pair{&b[i], "b"}}) {
      ReportField g = *f;
      const std::string upper = side[0] == 'a' ? "A" : "B";
      if (!g.key.empty())
        g.key += std::string("_") + side;
      if (!g.title.empty()) {
        g.title += " " + upper;
      } else if (!title.empty() && g.value.kind == ReportValue::Kind::Assignments) {
        out.push_back(g);
        g = {"", title + " " + upper, "none"};
      }
      out.push_back(g);
    }
  }
  return out;
}

// --init-b and --fix-b: B's own conditions, parsed as --init and --fix are.
void addOwnConditions(CLI::App &cmd, CompareRequest &o) {
  auto conditions = [](bool fix, std::vector<Condition> &into) {
    return CLI::Validator(
        [fix, &into](std::string &text) {
          std::string error;
          return parseConditions(text, fix, into, error) ? std::string() : error;
        },
        "");
  };
  auto ignore = [](const std::vector<std::string> &) {};
  cmd.add_option_function<std::vector<std::string>>(
         "--init-b", ignore,
         "initial values of model B alone, over the shared ones (as --init); repeatable")
      ->type_name("NODE=VALUE,...")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(conditions(false, o.initB));
  cmd.add_option_function<std::vector<std::string>>(
         "--fix-b", ignore,
         "fixed nodes of model B alone, over the shared ones (as --fix): with one model "
         "file, B is that model under these conditions; repeatable")
      ->type_name("NODE=0|1,...")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(conditions(true, o.fixB));
}

} // namespace

CLI::App *addCompareCommand(CLI::App &app, CompareOptions &o) {
  CLI::App *c = app.add_subcommand(
      "compare", "Estimate the probability that a BLTL property holds on two models with the "
                 "same nodes, and their difference with an anytime-valid confidence interval");
  c->add_option("MODEL_A", o.request.model.path, modelHelp)->type_name("FILE")->required();
  c->add_option("MODEL_B", o.request.pathB,
                "the second model, in any format the first may have; left out with --fix-b or "
                "--init-b: model A under those conditions")
      ->type_name("FILE");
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
  addOwnConditions(*c, o.request);
  c->footer("--steps, --scheme, --noise, --init and --fix apply to both models; --init-b and "
            "--fix-b to model B alone.\n");
  return c;
}

int compare(const CompareOptions &o, const Distribution &d) {
  // Every process checks the inputs alike; the primary one says what failed.
  CompareResult result;
  std::string error;
  CompareRequest request = o.request;
  // One model file and B's own conditions: the second word is the
  // property, and B is model A's file.
  const bool own = !request.initB.empty() || !request.fixB.empty();
  if (own && !request.property && !request.expression && !request.pathB.empty()) {
    request.property = request.pathB;
    request.pathB.clear();
  }
  if (request.pathB.empty() && !own)
    return d.fail("MODEL_B is required");
  request.warn = [&d](const std::string &warning) {
    if (d.primary) {
      std::fprintf(stderr, "smc: warning: %s\n", warning.c_str());
      std::fflush(stderr);
    }
  };
  if (!compareModels(request, d, result, error))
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

// Its row of the command table (Commands.h).
namespace smc::cli {
namespace {
const CommandRegistration compareRow{
    {60, 30, "compare estimates it on two models and their difference",
     [] { return tableRow("compare", addCompareCommand, compare, true); }}};
} // namespace
} // namespace smc::cli
