// The Clopper-Pearson interval (see BinomialInterval.h). Each end is the
// root of a beta distribution function, found by bisection on GSL's
// gsl_cdf_beta_P (monotone in x) to within 1e-15: GSL's own inverse,
// gsl_cdf_beta_Pinv, fails to converge for some large parameters.
#include "BinomialInterval.h"

#include <gsl/gsl_cdf.h>

namespace smc::engine::analysis {

namespace {

// The x in [0, 1] with P(x; a, b) = target.
double betaQuantile(double target, double a, double b) {
  double lo = 0, hi = 1;
  for (int i = 0; i < 60 && hi - lo > 1e-15; ++i) {
    const double mid = (lo + hi) / 2;
    if (gsl_cdf_beta_P(mid, a, b) < target)
      lo = mid;
    else
      hi = mid;
  }
  return (lo + hi) / 2;
}

} // namespace

Interval clopperPearson(std::uint64_t k, std::uint64_t n, double level) {
  const double alpha = 1 - level;
  const auto kd = static_cast<double>(k), nd = static_cast<double>(n);
  Interval r;
  // The lower end: P(Binomial(n, p) >= k) = alpha / 2, the quantile
  // alpha / 2 of Beta(k, n - k + 1); the upper end: P(Binomial(n, p) <= k)
  // = alpha / 2, the quantile 1 - alpha / 2 of Beta(k + 1, n - k).
  r.low = k == 0 ? 0.0 : betaQuantile(alpha / 2, kd, nd - kd + 1);
  r.high = k == n ? 1.0 : betaQuantile(1 - alpha / 2, kd + 1, nd - kd);
  return r;
}

} // namespace smc::engine::analysis
