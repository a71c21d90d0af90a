// The prior of the Bayes factor tests BFT and BFTI: a Beta(alpha, beta) law
// on the success probability p. H_1 is p <= border, where each test gives
// its border (BFT: theta; BFTI: theta - delta, the lower end of the
// indifference region, BFTI::h1Border); its prior probability is the beta
// distribution function there (GSL's gsl_cdf_beta_P), and the prior odds
// are that probability over one minus it, so that for BFTI the indifference
// region counts with the null side.
#ifndef SMC_PRIOR_H
#define SMC_PRIOR_H

namespace smc {

// The prior probability of H_1 = [0, border] under Beta(alpha, beta). NaN
// where GSL cannot evaluate it (very large shapes).
double priorProbabilityH1(double border, double alpha, double beta);
// The prior odds of H_1: priorProbabilityH1 / (1 - priorProbabilityH1).
double priorOdds(double border, double alpha, double beta);

} // namespace smc

#endif
