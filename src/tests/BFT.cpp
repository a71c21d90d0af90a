// BFT: parameter checks, the prior odds and the Bayes factor decision rule.
#include "BFT.h"

#include <gsl/gsl_cdf.h>

namespace smc {

BFT::BFT(const std::string &line) : HTest(line), T(0), priorOdds(0), alpha(0), beta(0) {}

void BFT::init() {
  ParamReader params(spec);
  params >> theta >> T >> alpha >> beta;
  if (T <= 1)
    paramError(" : must have T > 1");
  if (theta >= 1 || theta <= 0)
    paramError(" : must have 0 < theta < 1");
  if (alpha <= 0 || beta <= 0)
    paramError(" : must have alpha, beta > 0");
  // The prior probability of H_1, the prior mass at or below theta.
  const double probH1 = gsl_cdf_beta_P(theta, alpha, beta);
  if (probH1 >= 1 || probH1 <= 0)
    paramError(" : Prob(H_1) is either 0 or 1");
  priorOdds = probH1 / (1 - probH1);
  spec = params.label();
}

void BFT::doTest(unsigned long n, unsigned long x) {
  const double posteriorH1 =
      gsl_cdf_beta_P(theta, alpha + static_cast<double>(x), beta + static_cast<double>(n - x));
  // A posterior probability of exactly 0 gives an infinite factor (accept),
  // exactly 1 a factor of 0 (reject).
  const double factor = priorOdds * (1 / posteriorH1 - 1);
  if (factor > T)
    decide(2, n, x);
  else if (factor < 1 / T)
    decide(1, n, x);
}

} // namespace smc
