// The prior of the Bayes factor tests BFT and BFTI: a Beta(alpha, beta) law
// on the success probability p. H_1 is p <= theta for BFT and
// p <= theta - delta for BFTI (the tests with an indifference region); its
// prior probability is the beta distribution function there (GSL's
// gsl_cdf_beta_P), and the prior odds are that probability over one minus
// it, so that for BFTI the indifference region counts with the null side.
#ifndef SMC_PRIOR_H
#define SMC_PRIOR_H

#include "Result.h"

namespace smc {

// The upper end of H_1: theta, or theta - delta when the test has a delta.
double h1Border(const Params &params);
// The prior probability of H_1 from the parameters theta, alpha, beta and,
// for BFTI, delta. NaN where GSL cannot evaluate it (very large shapes).
double priorProbabilityH1(const Params &params);
// The prior odds of H_1: priorProbabilityH1 / (1 - priorProbabilityH1).
double priorOdds(const Params &params);

} // namespace smc

#endif
