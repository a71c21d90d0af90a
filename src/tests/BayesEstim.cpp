// BayesEstim: parameter checks and the posterior-mass stopping rule.
#include "BayesEstim.h"

#include <gsl/gsl_cdf.h>

namespace smc {

BayesEstim::BayesEstim(const std::string &line) : Estim(line), alpha(0), beta(0) {}

void BayesEstim::init() {
  ParamReader params(spec);
  params >> delta >> c >> alpha >> beta;
  if (delta >= 0.5 || delta <= 0)
    paramError(" : must have 0 < delta < 0.5");
  if (c <= 0)
    paramError(" : must have c > 0");
  // The posterior mass never exceeds 1: at c >= 1 the run would never end,
  // or end only by rounding.
  if (c >= 1)
    paramError(" : must have c < 1");
  if (alpha <= 0 || beta <= 0)
    paramError(" : must have alpha, beta > 0");
  spec = params.label();
}

void BayesEstim::doTest(unsigned long n, unsigned long x) {
  const double total = static_cast<double>(n) + alpha + beta;
  const double a = static_cast<double>(x) + alpha;
  const double b = total - a;
  const double mean = a / total;
  double t0 = mean - delta;
  double t1 = mean + delta;
  if (mean + delta > 1) {
    t0 = 1 - 2 * delta;
    t1 = 1;
  } else if (mean - delta < 0) {
    t0 = 0;
    t1 = 2 * delta;
  }
  const double mass = gsl_cdf_beta_P(t1, a, b) - gsl_cdf_beta_P(t0, a, b);
  if (mass >= c) {
    decide(1, n, x);
    estimate = mean;
  }
}

} // namespace smc
