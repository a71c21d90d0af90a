// Lai: the tie-breaking generator, the boundary g(t) and the divergence
// stopping rule.
#include "Lai.h"

#include <cmath>

namespace smc {

Lai::Lai(const TestSpec &spec, const Parameters &p)
    : Test(spec), theta(p.theta), cost(p.cost),
      rng(gsl_rng_alloc(gsl_rng_mt19937)) {
  gsl_rng_set(rng, spec.seed());
}

Lai::~Lai() { gsl_rng_free(rng); }

double Lai::boundary(double t) {
  if (t < 0.01) {
    const double u = 1 / t;
    return 0.5 * (2 * std::log(u) + std::log(std::log(u)) - std::log(4 * M_PI) -
                  3 * std::exp(-0.016 * std::sqrt(u)));
  }
  if (t < 0.1) {
    const double h = 0.39 - 0.015 / std::sqrt(t);
    return h * h / (2 * t);
  }
  if (t < 0.8)
    return std::exp(-1.38 * t - 2) / (2 * t);
  const double u = 1 / t;
  const double k = (std::pow(1.25, 4) / 32 - std::exp(-1.38 * 0.8 - 2) / 1.6) / std::pow(1.25, 6);
  return std::pow(u, 4) / 32 - k * std::pow(u, 6);
}

Verdict Lai::rule(unsigned long n, unsigned long x) {
  const double rate = static_cast<double>(x) / static_cast<double>(n);
  double divergence;
  if (x == 0)
    divergence = std::log(1 / (1 - theta));
  else if (x == n)
    divergence = std::log(1 / theta);
  else
    divergence = rate * std::log(rate / theta) + (1 - rate) * std::log((1 - rate) / (1 - theta));
  const double t = static_cast<double>(n) * cost;
  // A comparison with a value that is not a number is false: no decision.
  if (!(divergence >= boundary(t) / static_cast<double>(n)))
    return Verdict::Undecided;
  if (rate > theta)
    return Verdict::Accept;
  if (rate < theta)
    return Verdict::Reject;
  return gsl_rng_uniform(rng) <= 0.5 ? Verdict::Accept : Verdict::Reject;
}

} // namespace smc
