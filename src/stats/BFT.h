// BFT: the Bayes factor test of the null hypothesis p >= theta against
// p < theta (Jha, Clarke, Langmead, Legay, Platzer, Zuliani: A Bayesian
// approach to model checking biological systems, CMSB 2009).
//
// A beta prior with shape parameters alpha and beta is put on p. After x
// successes among n samples the posterior probability of H_1 is
// P = F(theta; alpha + x, beta + n - x), F being the beta distribution
// function (GSL's gsl_cdf_beta_P), and the Bayes factor of the null
// hypothesis is B = priorOdds (1/P - 1), where priorOdds is the prior odds of
// H_1 against the null hypothesis. B > T accepts the null hypothesis, B < 1/T
// rejects it; equality, and a B that is not a number, decide nothing. The
// registry refuses a prior whose probability of H_1 is 0, 1 or not a number
// (GSL cannot evaluate it for very large shapes): no factor could be formed.
#ifndef SMC_BFT_H
#define SMC_BFT_H

#include "Test.h"

namespace smc {

class BFT : public Test {
public:
  struct Parameters {
    double theta, T, alpha, beta;
  };
  BFT(const TestSpec &spec, const Parameters &p);
  // The upper end of H_1: theta.
  static double h1Border(const Parameters &p) { return p.theta; }

  double theta;
  double T;
  double priorOdds;
  double alpha;
  double beta;

protected:
  Verdict rule(unsigned long n, unsigned long x) override;
};

} // namespace smc

#endif
