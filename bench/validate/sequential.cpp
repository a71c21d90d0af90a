// sequential: the figures of the confidence sequence (CS) and of Wald's test
// by error rates (WALD) for the validation study: exact coverage and mean
// sample number of CS at every point of the estimators' grid, side by side
// with CHB's fixed N and its exact binomial coverage, simulated runs as a
// check of the exact values, and WALD's exact error rates at the borders of
// its indifference region against alpha, beta and Wald's bounds.
//
// Usage: sequential [--threads T] [--runs R] [--prior a] [--line k] [--dat DIR]
//                   [cs|priors|wald]...
// (default: all three). Tables go to standard output in Markdown; with
// --dat each line also gets a data file for plotting.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gsl/gsl_errno.h>

#include "Sequential.h"
#include "Theory.h"

namespace {

using namespace smc;

const double estimatorGrid[] = {0.01, 0.02, 0.05, 0.1, 0.2,  0.3,  0.4, 0.5,
                                0.6,  0.7,  0.8,  0.9, 0.95, 0.98, 0.99};
const double offsets[] = {-4, -3, -2, -1.5, -1, -0.5, 0, 0.5, 1, 1.5, 2, 3, 4};
const unsigned long cap = 1000000;

template <class Task> void parallelFor(std::size_t count, unsigned threads, Task task) {
  std::atomic<std::size_t> next(0);
  auto worker = [&]() {
    for (std::size_t i = next++; i < count; i = next++)
      task(i);
  };
  std::vector<std::thread> team;
  for (unsigned t = 1; t < std::max(1u, threads); ++t)
    team.emplace_back(worker);
  worker();
  for (std::thread &thread : team)
    thread.join();
}

// CHB's sample size for (delta, c), by its formula.
unsigned long chbN(double delta, double c) {
  return static_cast<unsigned long>(std::ceil(std::log(1 / (1 - c)) / (2 * delta * delta)));
}

std::uint64_t seedOf(std::size_t line, std::size_t point) {
  return 20240607ULL ^ (static_cast<std::uint64_t>(line + 1) << 32) ^
         (point + 1) * 0x9e3779b97f4a7c15ULL;
}

struct Options {
  unsigned threads = 8;
  unsigned long runs = 2000;
  double prior = ConfidenceSequence::jeffreys;
  int line = -1; // cs: only this (delta, c) line, 0 to 2
  std::string dat;
};

// For each (delta, c): the exact figures of the rule on C_n alone (which
// bound those of the rule with the running intersection, see
// SequenceRule), and simulated runs of the rule itself.
void sequenceTables(const Options &opt) {
  const struct {
    double delta, c;
    unsigned long runs;
  } lines[] = {{0.05, 0.95, opt.runs}, {0.02, 0.99, opt.runs / 4}, {0.01, 0.99, opt.runs / 20}};
  const std::size_t P = sizeof estimatorGrid / sizeof *estimatorGrid;
  const std::size_t L = sizeof lines / sizeof *lines;
  std::vector<Outcome> exact(L * P), sim(L * P);
  parallelFor(2 * L * P, opt.threads, [&](std::size_t i) {
    const std::size_t j = i % (L * P), l = j / P, k = j % P;
    if (opt.line >= 0 && l != static_cast<std::size_t>(opt.line))
      return;
    const double p = estimatorGrid[k];
    const ConfidenceSequence cs(lines[l].delta, lines[l].c, opt.prior, opt.prior);
    if (i < L * P)
      exact[j] = exactOutcome(SequenceRule{cs, false, p}, p, cap, lines[l].delta, 1e-18);
    else
      sim[j] = simulatedOutcome(SequenceRule{cs, true, p}, p, std::max(1ul, lines[l].runs), cap,
                                lines[l].delta, seedOf(l, k));
  });
  for (std::size_t l = 0; l < L; ++l) {
    if (opt.line >= 0 && l != static_cast<std::size_t>(opt.line))
      continue;
    const double delta = lines[l].delta, c = lines[l].c;
    const unsigned long N = chbN(delta, c);
    std::printf("\n### CS %g %g, prior Beta(%g, %g) (CHB %g %g: N = %lu)\n\n", delta, c, opt.prior,
                opt.prior, delta, c, N);
    std::printf("Exact: the rule on C_n alone; its mean n bounds the rule's from above and its "
                "P(stayed) bounds the rule's coverage from below. Simulated: the rule with the "
                "running intersection, %lu runs per point.\n\n",
                lines[l].runs);
    std::printf("| p | exact coverage | exact P(stayed) | exact mean n | exact sd n | sim coverage "
                "| sim p in interval | sim mean n | sim min n | sim max n | CHB exact coverage | "
                "exact mean n / N |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::FILE *dat = nullptr;
    if (!opt.dat.empty()) {
      char name[128];
      std::snprintf(name, sizeof name, "%s/CS_%g_%g.dat", opt.dat.c_str(), delta, c);
      dat = std::fopen(name, "w");
      if (dat != nullptr)
        std::fprintf(dat, "# p exact_coverage exact_stayed exact_mean_n exact_sd_n sim_coverage "
                          "sim_in_interval sim_mean_n chb_N chb_exact_coverage\n");
    }
    for (std::size_t k = 0; k < P; ++k) {
      const Outcome &e = exact[l * P + k], &s = sim[l * P + k];
      const double p = estimatorGrid[k], chb = binomialCoverage(N, p, delta);
      std::printf("| %g | %.5f | %.5f | %.1f | %.1f | %.4f | %.4f | %.1f | %lu | %lu | %.5f | %.3f "
                  "|\n",
                  p, e.covered, e.stayed, e.meanN, e.sdN, s.covered, s.inInterval, s.meanN, s.minN,
                  s.maxN, chb, e.meanN / static_cast<double>(N));
      if (e.undecided > 1e-12 || s.undecided > 0)
        std::printf("(undecided: exact mass %.3g, simulated %.3g, at p = %g)\n", e.undecided,
                    s.undecided, p);
      if (dat != nullptr)
        std::fprintf(dat, "%g %.6g %.6g %.6g %.6g %.6g %.6g %.6g %lu %.6g\n", p, e.covered,
                     e.stayed, e.meanN, e.sdN, s.covered, s.inInterval, s.meanN, N, chb);
    }
    if (dat != nullptr)
      std::fclose(dat);
  }
}

// The exact mean sample number and P(stayed) of the rule on C_n alone for
// several symmetric priors Beta(a, a), at (delta, c) = (0.05, 0.95).
void priorTable(const Options &opt) {
  const double delta = 0.05, c = 0.95;
  const double shapes[] = {0.5, 1, 2, 4};
  const std::size_t P = sizeof estimatorGrid / sizeof *estimatorGrid, V = 4;
  std::vector<Outcome> exact(V * P);
  parallelFor(V * P, opt.threads, [&](std::size_t i) {
    const std::size_t v = i / P, k = i % P;
    const double p = estimatorGrid[k];
    const SequenceRule rule{ConfidenceSequence(delta, c, shapes[v], shapes[v]), false, p};
    exact[i] = exactOutcome(rule, p, cap, delta);
  });
  std::printf("\n### CS %g %g on C_n alone: exact mean n (coverage) by prior Beta(a, a)\n\n", delta,
              c);
  std::printf("| p |");
  for (double a : shapes)
    std::printf(" a = %g |", a);
  std::printf("\n|---|---|---|---|---|\n");
  for (std::size_t k = 0; k < P; ++k) {
    std::printf("| %g", estimatorGrid[k]);
    for (std::size_t v = 0; v < V; ++v)
      std::printf(" | %.1f (%.4f)", exact[v * P + k].meanN, exact[v * P + k].covered);
    std::printf(" |\n");
  }
}

void waldTables(const Options &opt) {
  const struct {
    double theta, delta, alpha, beta;
  } lines[] = {{0.5, 0.05, 0.01, 0.01},
               {0.5, 0.05, 0.05, 0.1},
               {0.9, 0.02, 0.001, 0.01},
               {0.9, 0.02, 0.05, 0.05},
               {0.1, 0.05, 0.01, 0.05}};
  const std::size_t K = sizeof offsets / sizeof *offsets, L = sizeof lines / sizeof *lines;
  std::vector<Outcome> exact(L * K), sim(L * K);
  parallelFor(2 * L * K, opt.threads, [&](std::size_t i) {
    const std::size_t j = i % (L * K), l = j / K, k = j % K;
    const auto &w = lines[l];
    const double p = std::round((w.theta + offsets[k] * w.delta) * 1e9) / 1e9;
    if (p <= 0 || p >= 1)
      return;
    const WaldRule rule{ErrorRateSprt(w.theta, w.delta, w.alpha, w.beta)};
    if (i < L * K)
      exact[j] = exactOutcome(rule, p, cap, 0);
    else
      sim[j] = simulatedOutcome(rule, p, opt.runs * 5, cap, 0, seedOf(100 + l, k));
  });
  std::printf("\n### WALD: error rates at the borders (exact)\n\n");
  std::printf("| line | alpha' = P(reject) at theta + delta | alpha | bound alpha/(1-beta) | "
              "beta' = P(accept) at theta - delta | beta | bound beta/(1-alpha) | alpha' + beta' "
              "<= alpha + beta | ASN at the borders |\n|---|---|---|---|---|---|---|---|---|\n");
  for (std::size_t l = 0; l < L; ++l) {
    const auto &w = lines[l];
    const Outcome &up = exact[l * K + 8], &down = exact[l * K + 4]; // offsets +1 and -1
    std::printf("| `WALD %g %g %g %g` | %.4g | %g | %.4g | %.4g | %g | %.4g | %.4g <= %g | %.1f / "
                "%.1f |\n",
                w.theta, w.delta, w.alpha, w.beta, up.rejected, w.alpha, w.alpha / (1 - w.beta),
                down.accepted, w.beta, w.beta / (1 - w.alpha), up.rejected + down.accepted,
                w.alpha + w.beta, down.meanN, up.meanN);
  }
  for (std::size_t l = 0; l < L; ++l) {
    const auto &w = lines[l];
    std::printf("\n`WALD %g %g %g %g` (%lu simulated runs per point):\n\n", w.theta, w.delta,
                w.alpha, w.beta, opt.runs * 5);
    std::printf("| p | exact accept | exact reject | exact mean n | sim accept | sim mean n | "
                "Wald accept | Wald ASN |\n|---|---|---|---|---|---|---|---|\n");
    std::FILE *dat = nullptr;
    if (!opt.dat.empty()) {
      char name[160];
      std::snprintf(name, sizeof name, "%s/WALD_%g_%g_%g_%g.dat", opt.dat.c_str(), w.theta, w.delta,
                    w.alpha, w.beta);
      dat = std::fopen(name, "w");
      if (dat != nullptr)
        std::fprintf(dat, "# p exact_accept exact_reject exact_mean_n sim_accept sim_mean_n\n");
    }
    for (std::size_t k = 0; k < K; ++k) {
      const double p = std::round((w.theta + offsets[k] * w.delta) * 1e9) / 1e9;
      if (p <= 0 || p >= 1)
        continue;
      const Outcome &e = exact[l * K + k], &s = sim[l * K + k];
      // Wald's approximation for thresholds a = ln A, b = ln B is not the
      // symmetric one of waldSprt unless alpha = beta; shown only then.
      if (w.alpha == w.beta) {
        const smc::Wald approx =
            waldSprt(p, w.theta - w.delta, w.theta + w.delta, (1 - w.alpha) / w.alpha);
        std::printf("| %g | %.4g | %.4g | %.1f | %.4f | %.1f | %.4g | %.1f |\n", p, e.accepted,
                    e.rejected, e.meanN, s.accepted, s.meanN, approx.accept, approx.asn);
      } else {
        std::printf("| %g | %.4g | %.4g | %.1f | %.4f | %.1f | | |\n", p, e.accepted, e.rejected,
                    e.meanN, s.accepted, s.meanN);
      }
      if (dat != nullptr)
        std::fprintf(dat, "%g %.6g %.6g %.6g %.6g %.6g\n", p, e.accepted, e.rejected, e.meanN,
                     s.accepted, s.meanN);
    }
    if (dat != nullptr)
      std::fclose(dat);
  }
}

} // namespace

int main(int argc, char **argv) {
  gsl_set_error_handler_off();
  Options opt;
  std::vector<std::string> parts;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
      opt.threads = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
      opt.runs = std::strtoul(argv[++i], nullptr, 10);
    else if (!std::strcmp(argv[i], "--line") && i + 1 < argc)
      opt.line = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--prior") && i + 1 < argc)
      opt.prior = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--dat") && i + 1 < argc)
      opt.dat = argv[++i];
    else
      parts.push_back(argv[i]);
  }
  if (parts.empty())
    parts = {"cs", "priors", "wald"};
  for (const std::string &part : parts) {
    if (part == "cs")
      sequenceTables(opt);
    else if (part == "priors")
      priorTable(opt);
    else if (part == "wald")
      waldTables(opt);
    else {
      std::fprintf(stderr, "sequential: no such part: %s\n", part.c_str());
      return 1;
    }
    std::fflush(stdout);
  }
  return 0;
}
