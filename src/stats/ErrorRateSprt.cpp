// ErrorRateSprt: thresholds from the error rates and the
// log-likelihood-ratio decision.
#include "ErrorRateSprt.h"

#include <cmath>

#include "Region.h"

namespace smc {

ErrorRateSprt::ErrorRateSprt(const TestSpec &spec, const Parameters &p) : Test(spec), given(p) {
  const Region region = indifferenceRegion(p.theta, p.delta);
  const double alpha = p.alpha, beta = p.beta;
  p0 = region.lower;
  p1 = region.upper;
  // For alpha = beta = 0.05 the thresholds are ln 19 and -ln 19, about 2.94 and -2.94.
  logAccept = std::log((1 - alpha) / beta);
  logReject = std::log(alpha / (1 - beta));
}

// As p0 < p1, a success raises the sum and a failure lowers it. Needs x <= n: the unsigned n - x
// would wrap otherwise.
double ErrorRateSprt::logLikelihoodRatio(unsigned long n, unsigned long x) const {
  return static_cast<double>(x) * std::log(p1 / p0) +
         static_cast<double>(n - x) * std::log((1 - p1) / (1 - p0));
}

Verdict ErrorRateSprt::rule(unsigned long n, unsigned long x) {
  const double llr = logLikelihoodRatio(n, x);
  // With alpha and beta below 0.5, logReject < 0 < logAccept, so at most one branch applies.
  if (llr > logAccept)
    return Verdict::Accept;
  if (llr < logReject)
    return Verdict::Reject;
  return Verdict::Undecided;
}

} // namespace smc
