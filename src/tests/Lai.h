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
#ifndef SMC_LAI_H
#define SMC_LAI_H

#include <gsl/gsl_rng.h>

#include "HTest.h"

namespace smc {

class Lai : public HTest {
public:
  explicit Lai(const std::string &line);
  void init() override;
  void doTest(unsigned long n, unsigned long x) override;

  // The stopping boundary g(t) for the accumulated sampling cost t > 0.
  double boundary(double t) const;

  double cost;
  // The test's own Mersenne Twister, used only to break ties; never freed.
  gsl_rng *rng;
  double pi;
};

} // namespace smc

#endif
