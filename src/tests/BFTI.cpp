// BFTI: parameter checks, the region borders, the prior odds and the Bayes
// factor decision rule.
#include "BFTI.h"

#include <gsl/gsl_cdf.h>

namespace smc {

BFTI::BFTI(const std::string &line)
    : HTest(line), T(0), priorOdds(0), alpha(0), beta(0), delta(0), lowerBorder(0), upperBorder(0) {
}

void BFTI::init() {
  ParamReader params(spec);
  params >> theta >> T >> alpha >> beta >> delta;
  if (T <= 1)
    paramError(" : must have T > 1");
  if (theta >= 1 || theta <= 0)
    paramError(" : must have 0 < theta < 1");
  if (alpha <= 0 || beta <= 0)
    paramError(" : must have alpha, beta > 0");
  if (delta >= 0.5 || delta <= 0)
    paramError(" : must have 0 < delta < 0.5");
  lowerBorder = theta - delta > 0 ? theta - delta : 0;
  upperBorder = theta + delta < 1 ? theta + delta : 1;
  if (lowerBorder <= 0 || upperBorder >= 1)
    paramError(" : indifference region borders 0 or 1");
  // The prior probability of H_1, the prior mass at or below theta - delta.
  const double probH1 = gsl_cdf_beta_P(lowerBorder, alpha, beta);
  if (probH1 >= 1 || probH1 <= 0)
    paramError(" : Prob(H_1) is either 0 or 1");
  priorOdds = probH1 / (1 - probH1);
  spec = params.label();
}

void BFTI::doTest(unsigned long n, unsigned long x) {
  const double a = alpha + static_cast<double>(x);
  const double b = beta + static_cast<double>(n - x);
  const double nullMass = 1 - gsl_cdf_beta_P(upperBorder, a, b);
  const double h1Mass = gsl_cdf_beta_P(lowerBorder, a, b);
  const double factor = priorOdds * nullMass / h1Mass;
  if (factor > T)
    decide(2, n, x);
  else if (factor < 1 / T)
    decide(1, n, x);
}

} // namespace smc
