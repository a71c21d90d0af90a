// BFT: the prior odds and the Bayes factor decision rule.
#include "BFT.h"

#include <gsl/gsl_cdf.h>

#include "Prior.h"

namespace smc {

BFT::BFT(const TestSpec &spec, const Parameters &p)
    : Test(spec), theta(p.theta), T(p.T), priorOdds(smc::priorOdds(h1Border(p), p.alpha, p.beta)),
      alpha(p.alpha), beta(p.beta) {}

Verdict BFT::rule(unsigned long n, unsigned long x) {
  const double posteriorH1 =
      gsl_cdf_beta_P(theta, alpha + static_cast<double>(x), beta + static_cast<double>(n - x));
  // A posterior probability of exactly 0 gives an infinite factor (accept),
  // exactly 1 a factor of 0 (reject).
  const double factor = priorOdds * (1 / posteriorH1 - 1);
  if (factor > T)
    return Verdict::Accept;
  if (factor < 1 / T)
    return Verdict::Reject;
  return Verdict::Undecided;
}

} // namespace smc
