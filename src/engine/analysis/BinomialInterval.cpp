// The Clopper-Pearson interval (see BinomialInterval.h).
#include "BinomialInterval.h"

#include <gsl/gsl_cdf.h>

namespace smc::engine::analysis {

Interval clopperPearson(std::uint64_t k, std::uint64_t n, double level) {
  const double alpha = 1 - level;
  const auto kd = static_cast<double>(k), nd = static_cast<double>(n);
  Interval r;
  r.low = k == 0 ? 0.0 : gsl_cdf_beta_Pinv(alpha / 2, kd, nd - kd + 1);
  r.high = k == n ? 1.0 : gsl_cdf_beta_Pinv(1 - alpha / 2, kd + 1, nd - kd);
  return r;
}

} // namespace smc::engine::analysis
