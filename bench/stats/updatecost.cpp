// updatecost: processor time of one update(n, x) of each statistical test,
// fed one Bernoulli(p) sample at a time as the serial loop feeds them, runs
// restarted (reset) whenever a test decides. SPRT's update, a few
// logarithms, is the baseline of the ratio column. BEST and CS skip the
// calls that cannot decide or move their interval; on the same sample path
// they are also timed as the rule evaluated on every call (BEST: the
// posterior mass, BayesEstim::posteriorMass; CS: MixtureSequence::update,
// which skips only the solves, and both ends of C_n solved on every call,
// MixtureSequence::mixtureInterval), with the same decision counts. The
// last column is the share of calls that evaluated.
//
//   updatecost [updates per row, default 2000000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gsl/gsl_errno.h>

#include "BayesEstim.h"
#include "ConfidenceSequence.h"
#include "Registry.h"

using namespace smc;

namespace {

std::unique_ptr<Test> build(const std::string &line) {
  const TestRow *row = findRow(line);
  Built built = buildTest(*row, line, [] { return 1ul; });
  if (built.test == nullptr) {
    std::fprintf(stderr, "%s\n", built.error.text().c_str());
    std::exit(1);
  }
  return std::move(built.test);
}

// Nanoseconds per call of step(n, x) over `updates` calls along one seeded
// path; step returns whether the run decided (then the counts restart).
double timePath(double p, unsigned long updates,
                const std::function<bool(unsigned long, unsigned long)> &step,
                const std::function<void()> &restart, unsigned long &decisions) {
  std::mt19937_64 gen(12345);
  unsigned long n = 0, x = 0;
  decisions = 0;
  const auto start = std::chrono::steady_clock::now();
  for (unsigned long i = 0; i < updates; ++i) {
    ++n;
    x += static_cast<double>(gen() >> 11) * 0x1.0p-53 < p;
    if (step(n, x)) {
      ++decisions;
      restart();
      n = x = 0;
    }
  }
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  return took.count() / static_cast<double>(updates);
}

} // namespace

int main(int argc, char **argv) {
  gsl_set_error_handler_off();
  const unsigned long updates = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000000;
  const std::vector<std::string> lines = {"SPRT 0.5 100 0.05",   "WALD 0.5 0.05 0.01 0.01",
                                          "CHB 0.05 0.95",       "BEST 0.05 0.95 1 1",
                                          "BEST 0.002 0.99 1 1", "CS 0.05 0.95",
                                          "CS 0.01 0.99",        "CS 0.001 0.99"};
  std::printf("| test | p | ns per update | ratio to SPRT | decisions | calls evaluated |\n"
              "|---|---|---|---|---|---|\n");
  for (double p : {0.5, 0.05}) {
    double baseline = 0;
    auto row = [&](const std::string &name, double ns, unsigned long decisions,
                   const std::string &evaluated) {
      if (baseline == 0)
        baseline = ns;
      std::printf("| %s | %g | %.1f | %.2f | %lu | %s |\n", name.c_str(), p, ns, ns / baseline,
                  decisions, evaluated.c_str());
    };
    auto share = [&](unsigned long evaluated) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f %%", 100.0 * evaluated / updates);
      return std::string(text);
    };
    for (const std::string &line : lines) {
      std::unique_ptr<Test> test = build(line);
      unsigned long decisions = 0, evaluated = 0;
      const auto *cs = dynamic_cast<const ConfidenceSequence *>(test.get());
      const auto *best = dynamic_cast<const BayesEstim *>(test.get());
      const double ns = timePath(
          p, updates,
          [&](unsigned long n, unsigned long x) {
            return test->update(n, x) != Verdict::Undecided;
          },
          [&] { test->reset(); }, decisions);
      if (cs)
        evaluated += cs->sequence().evaluations();
      if (best)
        evaluated += best->evaluations();
      row("`" + line + "`", ns, decisions, cs || best ? share(evaluated) : "all");
      if (best) {
        bool done = false;
        const double everyNs = timePath(
            p, updates,
            [&](unsigned long n, unsigned long x) {
              Interval interval;
              done = BayesEstim::posteriorMass(n, x, best->delta, best->alpha, best->beta,
                                               interval) >= best->c;
              return done;
            },
            [] {}, decisions);
        row("`" + line + "`, mass on every call", everyNs, decisions, "all");
      }
      if (cs) {
        MixtureSequence every = cs->sequence(), full = cs->sequence();
        every.restart();
        full.restart();
        const double everyNs = timePath(
            p, updates, [&](unsigned long n, unsigned long x) { return every.update(n, x); },
            [&] { every.restart(); }, decisions);
        row("`" + line + "`, evaluated on every call (update)", everyNs, decisions, "all");
        const double fullNs = timePath(
            p, updates,
            [&](unsigned long n, unsigned long x) {
              return full.advance(full.mixtureInterval(n, x));
            },
            [&] { full.restart(); }, decisions);
        row("`" + line + "`, both ends solved", fullNs, decisions, "all");
      }
    }
  }
  return 0;
}
