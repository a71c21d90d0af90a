// BayesEstim: the posterior-mass stopping rule.
#include "BayesEstim.h"

#include <gsl/gsl_cdf.h>

namespace smc {

BayesEstim::BayesEstim(const TestSpec &spec, const Parameters &p)
    : Test(spec), delta(p.delta), c(p.c), alpha(p.alpha), beta(p.beta), estimate(0),
      interval{0, 0} {}

Verdict BayesEstim::rule(unsigned long n, unsigned long x) {
  const double total = static_cast<double>(n) + alpha + beta;
  const double a = static_cast<double>(x) + alpha;
  const double b = total - a;
  const double mean = a / total;
  double t0 = mean - delta;
  double t1 = mean + delta;
  // The shift keeps the full width 2 delta instead of cutting the interval short. With alpha =
  // beta = 1, n = x = 18 and delta = 0.1, the mean is 19/20 = 0.95 and the interval becomes [0.8,
  // 1].
  if (mean + delta > 1) {
    t0 = 1 - 2 * delta;
    t1 = 1;
  } else if (mean - delta < 0) {
    t0 = 0;
    t1 = 2 * delta;
  }
  const double mass = gsl_cdf_beta_P(t1, a, b) - gsl_cdf_beta_P(t0, a, b);
  // Negated so that a mass that is not a number also leaves the test undecided.
  if (!(mass >= c))
    return Verdict::Undecided;
  // After a shift the mean is no longer the midpoint of the interval.
  estimate = mean;
  interval = Interval{t0, t1};
  return Verdict::EstimateReady;
}

void BayesEstim::describe(Result &result) const {
  if (result.verdict == Verdict::Undecided)
    return;
  result.estimate = estimate;
  result.interval = interval;
  // A Bayesian statement about the posterior, not a coverage at every p.
  result.guarantee = "posterior probability " + formatNumber(c);
}

} // namespace smc
