// Theory: Wald's SPRT approximations, the binomial coverage sum and the
// Chernoff margins (methods and sources in Theory.h).
#include "Theory.h"

#include <cmath>

namespace smc {

Wald waldSprt(double p, double p0, double p1, double T) {
  const double up = std::log(p1 / p0);               // a success raises the ratio by this
  const double down = std::log((1 - p1) / (1 - p0)); // a failure adds this (negative)
  const double a = std::log(T);
  const double drift = p * up + (1 - p) * down;
  const double second = p * up * up + (1 - p) * down * down;
  auto f = [&](double h) { return p * std::exp(h * up) + (1 - p) * std::exp(h * down) - 1; };
  Wald w{0.5, a * a / second, 0};
  // Near zero drift the root h tends to 0 and both formulas to their limits
  // 1/2 and a^2 / E[Z^2].
  if (std::fabs(drift) < 1e-12 * std::sqrt(second))
    return w;
  // f is convex with f(0) = 0 and f'(0) = drift: the other root lies on the
  // side opposite to the drift's sign. Bracket it, then bisect.
  const double side = drift < 0 ? 1 : -1;
  double lo = side * 1e-9;
  if (f(lo) >= 0)
    return w;
  double hi = side;
  while (f(hi) < 0)
    hi *= 2;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (f(mid) < 0 ? lo : hi) = mid;
  }
  const double h = 0.5 * (lo + hi);
  // P(upper) = (1 - T^-h) / (T^h - T^-h), written for |h| a of either sign
  // without overflow: with k = |h| a it is e^-k (1 - e^-k) / (1 - e^-2k) for
  // h > 0 and (1 - e^-k) / (1 - e^-2k) for h < 0.
  const double k = std::fabs(h) * a;
  const double ratio = -std::expm1(-k) / -std::expm1(-2 * k);
  w.h = h;
  w.accept = h > 0 ? std::exp(-k) * ratio : ratio;
  w.asn = a * (2 * w.accept - 1) / drift;
  return w;
}

double binomialCoverage(unsigned long N, double p, double delta) {
  if (p <= 0 || p >= 1)
    return std::fabs(p - (p <= 0 ? 0.0 : 1.0)) <= delta + 1e-12 ? 1 : 0;
  const double n = static_cast<double>(N);
  const double lgN = std::lgamma(n + 1);
  double sum = 0;
  for (unsigned long x = 0; x <= N; ++x) {
    const double est = static_cast<double>(x) / n;
    if (std::fabs(est - p) > delta + 1e-12)
      continue;
    const double xd = static_cast<double>(x);
    sum += std::exp(lgN - std::lgamma(xd + 1) - std::lgamma(n - xd + 1) + xd * std::log(p) +
                    (n - xd) * std::log1p(-p));
  }
  return sum;
}

double bernoulliKl(double a, double b) {
  double kl = 0;
  if (a > 0)
    kl += a * std::log(a / b);
  if (a < 1)
    kl += (1 - a) * std::log((1 - a) / (1 - b));
  return kl;
}

namespace {

// Bisection for the margin e in (0, room] with runs * KL(q +- e, q) = ln(1/failure).
double margin(double q, unsigned long runs, double failure, double sign, double room) {
  const double need = std::log(1 / failure) / static_cast<double>(runs);
  if (bernoulliKl(q + sign * room, q) < need)
    return room;
  double lo = 0, hi = room;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (bernoulliKl(q + sign * mid, q) < need ? lo : hi) = mid;
  }
  return hi;
}

} // namespace

double marginAbove(double q, unsigned long runs, double failure) {
  return margin(q, runs, failure, 1, 1 - q);
}

double marginBelow(double q, unsigned long runs, double failure) {
  return margin(q, runs, failure, -1, q);
}

} // namespace smc
