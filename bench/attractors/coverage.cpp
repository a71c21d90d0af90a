// The exact coverage of the Clopper-Pearson intervals of smc attractors
// --samples (BinomialInterval.h) for the table in docs/validation.md: for
// each n, the probability under Binomial(n, p) of the k whose 95% interval
// holds p, on the grid p = 0.0001, 0.0002, ..., 0.9999; printed as the
// smallest coverage, where it falls, and the mean over the grid.
//
//   g++ -O2 -std=c++17 -Isrc/engine/analysis bench/attractors/coverage.cpp
//       build/src/engine/analysis/libsmcanalysis.a -lgsl -lgslcblas -o coverage
// (one line), from the source folder after a build.
#include <cstdio>
#include <vector>

#include <gsl/gsl_randist.h>

#include "BinomialInterval.h"

using smc::engine::analysis::clopperPearson;
using smc::engine::analysis::Interval;

int main() {
  std::printf("| n | smallest coverage | at p | mean coverage |\n|---|---|---|---|\n");
  for (unsigned n : {10u, 30u, 100u, 300u, 1000u, 3000u}) {
    std::vector<Interval> interval;
    for (unsigned k = 0; k <= n; ++k)
      interval.push_back(clopperPearson(k, n, 0.95));
    double smallest = 1, at = 0, sum = 0;
    for (int j = 1; j < 10000; ++j) {
      const double p = j / 10000.0;
      double c = 0;
      for (unsigned k = 0; k <= n; ++k)
        if (interval[k].low <= p && p <= interval[k].high)
          c += gsl_ran_binomial_pdf(k, p, n);
      if (c < smallest) {
        smallest = c;
        at = p;
      }
      sum += c;
    }
    std::printf("| %u | %.4f | %.4f | %.4f |\n", n, smallest, at, sum / 9999);
  }
}
