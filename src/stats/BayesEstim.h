// BayesEstim: Bayesian interval estimation of the success probability
// (P. Zuliani, A. Platzer, E. M. Clarke, Bayesian statistical model checking
// with application to Simulink/Stateflow verification, HSCC 2010).
//
// A beta prior with shape parameters alpha and beta is put on p. After x
// successes among n samples the posterior is Beta(x + alpha, n - x + beta)
// with mean m = (x + alpha) / (n + alpha + beta). The interval
// [m - delta, m + delta], moved inward where it would cross 0 or 1, has the
// posterior mass F(t1) - F(t0), F being the posterior beta distribution
// function (GSL's gsl_cdf_beta_P); the test decides, with m as the estimate
// and [t0, t1] as its interval, as soon as that mass reaches c.
#ifndef SMC_BAYESESTIM_H
#define SMC_BAYESESTIM_H

#include "Test.h"

namespace smc {

class BayesEstim : public Test {
public:
  struct Parameters {
    double delta, c, alpha, beta;
  };
  BayesEstim(const TestSpec &spec, const Parameters &p);

  double delta;
  double c;
  double alpha;
  double beta;
  // Set when the test decides.
  double estimate;
  Interval interval;

protected:
  Verdict rule(unsigned long n, unsigned long x) override;
  void describe(Result &result) const override;
};

} // namespace smc

#endif
