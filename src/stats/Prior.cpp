// The prior probability and prior odds of H_1 shared by BFT and BFTI.
#include "Prior.h"

#include <gsl/gsl_cdf.h>

#include "Region.h"

namespace smc {

double h1Border(const Params &params) {
  if (params.has("delta"))
    return indifferenceRegion(params["theta"], params["delta"]).lower;
  return params["theta"];
}

double priorProbabilityH1(const Params &params) {
  return gsl_cdf_beta_P(h1Border(params), params["alpha"], params["beta"]);
}

double priorOdds(const Params &params) {
  const double probH1 = priorProbabilityH1(params);
  return probH1 / (1 - probH1);
}

} // namespace smc
