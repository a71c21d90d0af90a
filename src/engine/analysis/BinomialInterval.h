// BinomialInterval: the Clopper-Pearson interval of a binomial proportion
// (C. J. Clopper, E. S. Pearson, Biometrika 26(4):404-413, 1934), from the
// quantiles of the beta distribution (from GSL's gsl_cdf_beta_P): the set of
// p for which neither tail of Binomial(n, p) at k is below (1 - level) / 2.
// It covers p with probability at least level for every p and n.
#ifndef SMC_ENGINE_ANALYSIS_BINOMIALINTERVAL_H
#define SMC_ENGINE_ANALYSIS_BINOMIALINTERVAL_H

#include <cstdint>

namespace smc::engine::analysis {

struct Interval {
  double low = 0, high = 1;
};

// k successes of n > 0 trials, 0 < level < 1.
Interval clopperPearson(std::uint64_t k, std::uint64_t n, double level);

} // namespace smc::engine::analysis

#endif
