// Lai: Lai's sequential test of the null hypothesis p >= theta against
// p < theta with a cost per sample (T. L. Lai, Nearly optimal sequential
// tests of composite hypotheses, Annals of Statistics 16, 1988, 856-886).
//
// With p^ = x/n and I the Kullback-Leibler divergence of Bernoulli(p^) from
// Bernoulli(theta), the test stops as soon as I >= g(t)/n, where t = n cost
// and g(t) = h(t)^2 / (2t) is built from an approximation h of the stopping
// boundary of the corresponding Brownian-motion problem; it then accepts when
// p^ > theta, rejects when p^ < theta, and tosses its own coin on a tie.
// The boundary, each range closed below and open above, with u = 1/t:
//   t < 0.01:        g = (2 ln u + ln ln u - ln 4pi - 3 exp(-0.016 sqrt u)) / 2
//   0.01 <= t < 0.1: g = (0.39 - 0.015 / sqrt t)^2 / (2t)
//   0.1 <= t < 0.8:  g = exp(-1.38 t - 2) / (2t)
//   t >= 0.8:        g = u^4 / 32 - k u^6
// The first three are the approximations that Lai takes from Chernoff. The
// last is our own continuation: k = (1.25^4/32 - exp(-1.38 0.8 - 2)/1.6) /
// 1.25^6 (about 0.0126486) makes g continuous at t = 0.8, and g stays
// positive and falling as t grows.
//
// Every positive cost can decide: while 1/t overflows (a subnormal cost such
// as 1e-320) g is infinite and nothing stops, but t grows with n and 1/t is
// finite from t >= 1/DBL_MAX on, which n reaches below 2^64 for any cost
// (at about 5.6e11 samples for cost 1e-320).
#ifndef SMC_LAI_H
#define SMC_LAI_H

#include <gsl/gsl_rng.h>

#include "Test.h"

namespace smc {

class Lai : public Test {
public:
  // The coin, a GSL Mersenne Twister, is seeded with one call of spec.seed.
  struct Parameters {
    double theta, cost;
  };
  Lai(const TestSpec &spec, const Parameters &p);
  ~Lai() override;

  // The stopping boundary g(t) for the accumulated sampling cost t > 0.
  static double boundary(double t);

  double theta;
  double cost;
  // The test's own generator, used only to break ties.
  gsl_rng *rng;

protected:
  Verdict rule(unsigned long n, unsigned long x) override;
};

} // namespace smc

#endif
