// BFTI: the region borders, the prior odds and the Bayes factor decision
// rule.
#include "BFTI.h"

#include <gsl/gsl_cdf.h>

#include "Prior.h"
#include "Region.h"

namespace smc {

BFTI::BFTI(const TestSpec &spec)
    : Test(spec), theta(spec.params["theta"]), T(spec.params["T"]),
      priorOdds(smc::priorOdds(spec.params)), alpha(spec.params["alpha"]),
      beta(spec.params["beta"]), delta(spec.params["delta"]) {
  const Region region = indifferenceRegion(theta, delta);
  lowerBorder = region.lower;
  upperBorder = region.upper;
}

Verdict BFTI::rule(unsigned long n, unsigned long x) {
  const double a = alpha + static_cast<double>(x);
  const double b = beta + static_cast<double>(n - x);
  const double nullMass = 1 - gsl_cdf_beta_P(upperBorder, a, b);
  const double h1Mass = gsl_cdf_beta_P(lowerBorder, a, b);
  const double factor = priorOdds * nullMass / h1Mass;
  if (factor > T)
    return Verdict::Accept;
  if (factor < 1 / T)
    return Verdict::Reject;
  return Verdict::Undecided;
}

} // namespace smc
