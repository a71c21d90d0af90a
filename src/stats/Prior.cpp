// The prior probability and prior odds of H_1 shared by BFT and BFTI.
#include "Prior.h"

#include <gsl/gsl_cdf.h>

namespace smc {

double priorProbabilityH1(double border, double alpha, double beta) {
  return gsl_cdf_beta_P(border, alpha, beta);
}

double priorOdds(double border, double alpha, double beta) {
  const double probH1 = priorProbabilityH1(border, alpha, beta);
  return probH1 / (1 - probH1);
}

} // namespace smc
