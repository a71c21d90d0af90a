// `smc timecourse`: the probability that each node is on (and each
// observed state formula holds) at every step of a run, all cells at once
// within ±D with probability at least C: a fixed number of samples from
// Hoeffding's two-sided bound with a union bound over the cells. Writes CSV
// (or JSON Lines) and, on request, an SVG chart of the curves with their
// bands.
#ifndef SMC_TIMECOURSE_H
#define SMC_TIMECOURSE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "Distribution.h"
#include "Model.h"

namespace smc::cli {

struct TimecourseOptions {
  ModelOptions model;
  double delta = 0;      // 0 < delta < 0.5
  double confidence = 0; // 0 < confidence < 1
  std::vector<std::string> nodes;
  std::vector<std::string> observe; // NAME=FORMULA
  std::optional<std::string> output, svg;
  bool json = false;
  std::optional<std::uint64_t> seed, maxSamples;
  std::optional<unsigned> threads;
};

// Hoeffding's two-sided bound with a union bound (Bonferroni) over `cells`
// cells: the fewest samples N such that every cell's mean of N Bernoulli
// draws is within delta of its probability at once with probability at
// least 1 - alpha, N = ceil(ln(2 cells / alpha) / (2 delta^2)) (Hoeffding
// 1963, Theorem 1). 0 when the count would not fit 64 bits.
std::uint64_t hoeffdingSamples(double cells, double delta, double alpha);

// The half-width that n samples give every cell at once, at error alpha:
// sqrt(ln(2 cells / alpha) / (2 n)).
double hoeffdingHalfWidth(double cells, std::uint64_t n, double alpha);

CLI::App *addTimecourseCommand(CLI::App &app, TimecourseOptions &options);

// Runs the command: 0; 3 when --max-samples stopped it before the bound's
// sample count (the coverage is then not promised); 1 after one error line.
int timecourse(const TimecourseOptions &options, const Distribution &distribution);

} // namespace smc::cli

#endif
