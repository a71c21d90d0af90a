// exact_reach: the exact probability of phi U[a,b] psi (F[a,b] psi without
// --phi) on a small model under smc's run settings (the model's overrides
// and conditions, as every smc command takes them), by the forward
// propagation of testsuite/support/ExactReach, with the mean steps of a
// plain run that stops at its verdict. The validation harness of the
// rare-event estimator (bench/validate-split/run.py) reads its one output
// line:
//   probability = 1.234567890123e-08, mean_steps = 99.99
// With --each-step it prints instead, for every step t from a to b, the
// probability that psi holds at step t (F[t,t] psi), one "t p" line each:
// the oracle of the end-to-end scripts (time courses, sweeps).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "ExactReach.h"
#include "Model.h"
#include "Options.h"
#include "StateFormula.h"

int main(int argc, char **argv) {
  CLI::App app{"Exact probability of phi U[a,b] psi on a small model"};
  smc::cli::ModelOptions options;
  std::string phiText, psiText;
  std::uint64_t from = 0, to = 0;
  unsigned maxNodes = 16;
  smc::cli::addModelArgument(app, options);
  smc::cli::addOverrides(app, options, "the horizon of a run");
  app.add_option("--phi", phiText, "the state formula that must hold before psi (default true)");
  app.add_option("--psi", psiText, "the target state formula")->required();
  app.add_option("--from", from, "the window's first step a");
  app.add_option("--to", to, "the window's last step b")->required();
  app.add_option("--max-nodes", maxNodes, "the largest network accepted");
  bool eachStep = false;
  app.add_flag("--each-step", eachStep, "the probability of psi at every step of [a, b]");
  CLI11_PARSE(app, argc, argv);

  smc::cli::ModelRun run;
  std::string error;
  if (!smc::cli::loadRun(options, run, error)) {
    std::fprintf(stderr, "exact_reach: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> names;
  for (const auto &n : run.network.nodes)
    names.push_back(n.name);
  auto formula = [&](const std::string &text,
                     const char *what) -> std::optional<smc::engine::StatePredicate> {
    auto f = smc::cli::StateFormula::parse(text, names, error);
    if (!f) {
      std::fprintf(stderr, "exact_reach: %s: %s\n", what, error.c_str());
      return std::nullopt;
    }
    auto scratch = std::make_shared<std::vector<double>>();
    return smc::engine::StatePredicate([g = *f, scratch](std::uint64_t t, const std::uint8_t *s) {
      return g.holds(t, s, *scratch);
    });
  };
  smc::engine::ReachQuery query;
  query.from = from;
  query.to = to;
  auto psi = formula(psiText, "--psi");
  if (!psi)
    return 1;
  query.psi = *psi;
  if (!phiText.empty()) {
    auto phi = formula(phiText, "--phi");
    if (!phi)
      return 1;
    query.phi = *phi;
  }
  smc::engine::Program program(run.network, run.settings);
  if (eachStep) {
    for (std::uint64_t t = from; t <= to; ++t) {
      query.from = query.to = t;
      smc::engine::ExactResult r = smc::engine::exactReach(program, query, maxNodes);
      if (r.error) {
        std::fprintf(stderr, "exact_reach: %s\n", r.error->c_str());
        return 1;
      }
      std::printf("%llu %.15Lg\n", static_cast<unsigned long long>(t), r.probability);
    }
    return 0;
  }
  smc::engine::ExactResult r = smc::engine::exactReach(program, query, maxNodes);
  if (r.error) {
    std::fprintf(stderr, "exact_reach: %s\n", r.error->c_str());
    return 1;
  }
  std::printf("probability = %.12Le, mean_steps = %.6Lf\n", r.probability, r.meanSteps);
  return 0;
}
