// BFTI: the region borders, the prior odds and the Bayes factor decision
// rule.
#include "BFTI.h"

#include <gsl/gsl_cdf.h>

#include "Prior.h"
#include "Region.h"

namespace smc {

double BFTI::h1Border(const Parameters &p) { return indifferenceRegion(p.theta, p.delta).lower; }

BFTI::BFTI(const TestSpec &spec, const Parameters &p)
    : Test(spec), theta(p.theta), T(p.T), priorOdds(smc::priorOdds(h1Border(p), p.alpha, p.beta)),
      alpha(p.alpha), beta(p.beta), delta(p.delta) {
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
