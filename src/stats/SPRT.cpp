// SPRT: the region borders and the log-likelihood-ratio decision rule.
#include "SPRT.h"

#include <cmath>

#include "Region.h"

namespace smc {

SPRT::SPRT(const TestSpec &spec, const Parameters &p)
    : Test(spec), theta(p.theta), T(p.T), delta(p.delta) {
  const Region region = indifferenceRegion(theta, delta);
  lowerBorder = region.lower;
  upperBorder = region.upper;
}

double SPRT::successStep(double theta, double delta) {
  const Region region = indifferenceRegion(theta, delta);
  return std::log(region.upper / region.lower);
}

double SPRT::failureStep(double theta, double delta) {
  const Region region = indifferenceRegion(theta, delta);
  return std::log((1 - region.upper) / (1 - region.lower));
}

Verdict SPRT::rule(unsigned long n, unsigned long x) {
  const double p0 = lowerBorder;
  const double p1 = upperBorder;
  const double llr = static_cast<double>(x) * std::log(p1 / p0) +
                     static_cast<double>(n - x) * std::log((1 - p1) / (1 - p0));
  const double logT = std::log(T);
  if (llr > logT)
    return Verdict::Accept;
  if (llr < -logT)
    return Verdict::Reject;
  return Verdict::Undecided;
}

} // namespace smc
