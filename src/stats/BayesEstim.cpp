// BayesEstim: the posterior-mass stopping rule and the bound over a box of
// later counts that lets it skip the calls that cannot decide (BayesEstim.h).
#include "BayesEstim.h"

#include <algorithm>
#include <cmath>

#include <gsl/gsl_cdf.h>

namespace smc {

namespace {

// The interval's ends for the mean m: [m - delta, m + delta] moved inward at
// 0 and 1; both are non-decreasing functions of m.
Interval around(double mean, double delta) {
  double t0 = mean - delta;
  double t1 = mean + delta;
  if (mean + delta > 1) {
    t0 = 1 - 2 * delta;
    t1 = 1;
  } else if (mean - delta < 0) {
    t0 = 0;
    t1 = 2 * delta;
  }
  return Interval{t0, t1};
}

// How far below c a bound must lie: far more than the error of two
// evaluations of F, which grows with the size of the shape parameters
// (their log-beta prefactor, terms of size N ln N with N = a + b).
double boundMargin(double total) { return 1e-7 + 1e-14 * total * (1 + std::log1p(total)); }

constexpr unsigned long largestStride = 1ul << 24;

} // namespace

BayesEstim::BayesEstim(const TestSpec &spec, const Parameters &p)
    : Test(spec), delta(p.delta), c(p.c), alpha(p.alpha), beta(p.beta), estimate(0), interval{0, 0},
      stride(1) {
  clearBox();
}

void BayesEstim::clearBox() {
  boxX = boxF = ~0ul; // no counts reach it
  boxSuccesses = boxFailures = 0;
}

double BayesEstim::posteriorMass(unsigned long n, unsigned long x, double delta, double alpha,
                                 double beta, Interval &interval) {
  const double total = static_cast<double>(n) + alpha + beta;
  const double a = static_cast<double>(x) + alpha;
  const double b = total - a;
  const double mean = a / total;
  interval = around(mean, delta);
  return gsl_cdf_beta_P(interval.upper, a, b) - gsl_cdf_beta_P(interval.lower, a, b);
}

double BayesEstim::massBound(unsigned long n0, unsigned long x0, unsigned long successes,
                             unsigned long failures, double delta, double alpha, double beta) {
  const double total = static_cast<double>(n0) + alpha + beta;
  const double a = static_cast<double>(x0) + alpha;
  const double b = total - a;
  const double s = static_cast<double>(successes), f = static_cast<double>(failures);
  const double t0 = around(a / (a + b + f), delta).lower - 1e-12;
  const double t1 = around((a + s) / (a + s + b), delta).upper + 1e-12;
  return gsl_cdf_beta_P(t1, a, b + f) - gsl_cdf_beta_P(t0, a + s, b);
}

Verdict BayesEstim::rule(unsigned long n, unsigned long x) {
  const unsigned long f = n - x;
  if (x >= boxX && x - boxX <= boxSuccesses && f >= boxF && f - boxF <= boxFailures)
    return Verdict::Undecided;
  const double total = static_cast<double>(n) + alpha + beta;
  const double margin = boundMargin(total + static_cast<double>(stride));
  // The box follows the path: K samples split between successes and
  // failures as the counts so far (one more of each for the spread).
  const double share = static_cast<double>(x) / static_cast<double>(n);
  const double kd = static_cast<double>(stride);
  const unsigned long successes = static_cast<unsigned long>(std::ceil(share * kd)) + 1;
  const unsigned long failures = static_cast<unsigned long>(std::ceil((1 - share) * kd)) + 1;
  double bound = 0;
  if (stride > 0) {
    bound = massBound(n, x, successes, failures, delta, alpha, beta);
    if (bound < c - margin) {
      boxX = x;
      boxF = f;
      boxSuccesses = successes;
      boxFailures = failures;
      // The gap to c changes slowly: the next box a little longer.
      stride = std::min(stride + stride / 8 + 1, largestStride);
      return Verdict::Undecided;
    }
  }
  ++evaluated;
  Interval current;
  const double mass = posteriorMass(n, x, delta, alpha, beta, current);
  if (!(mass >= c)) {
    // The bound exceeds the mass by about slope * K: the next box is as
    // long as the gap to c allows at that slope (none where it is within a
    // sample's worth of c; a failed bound learns the slope again).
    if (stride > 0) {
      slopeSeen = bound > mass ? (bound - mass) / kd : 0;
      stride = 0;
    }
    if (slopeSeen > 0) {
      const double room = 0.7 * (c - margin - mass) / slopeSeen;
      stride = room >= 1 ? static_cast<unsigned long>(std::min(room, double(largestStride))) : 0;
    }
    return Verdict::Undecided;
  }
  estimate = (static_cast<double>(x) + alpha) / total;
  interval = current;
  return Verdict::EstimateReady;
}

void BayesEstim::forget() {
  clearBox();
  stride = 1;
  slopeSeen = 0;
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
