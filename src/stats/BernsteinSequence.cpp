// BernsteinSequence and DifferenceSequence (see BernsteinSequence.h): the
// predictable plug-in empirical-Bernstein confidence sequence of
// Waudby-Smith and Ramdas (JRSS-B 2024, Theorem 2), updated in constant time
// per observation.
#include "BernsteinSequence.h"

#include <algorithm>
#include <cmath>

namespace smc {

BernsteinSequence::BernsteinSequence(double coverage, double truncation)
    : logTerm_(std::log(2 / (1 - coverage))), truncation_(truncation) {}

void BernsteinSequence::add(double x) {
  ++n_;
  const double t = static_cast<double>(n_);
  // The bet and the centre of its penalty, fixed by the first t - 1
  // observations.
  const double lambda =
      std::min(std::sqrt(2 * logTerm_ / (sigma2_ * t * std::log1p(t))), truncation_);
  const double v = 4 * (x - mu_) * (x - mu_);
  const double psi = (-std::log1p(-lambda) - lambda) / 4;
  weights_ += lambda;
  weighted_ += lambda * x;
  penalty_ += v * psi;
  // The plug-in mean and variance after the t-th observation.
  sum_ += x;
  mu_ = (0.5 + sum_) / (t + 1);
  squares_ += (x - mu_) * (x - mu_);
  sigma2_ = (0.25 + squares_) / (t + 1);

  const double half = (logTerm_ + penalty_) / weights_;
  rawLower_ = weighted_ / weights_ - half;
  rawUpper_ = weighted_ / weights_ + half;
  const double lo = std::max(lower_, rawLower_), hi = std::min(upper_, rawUpper_);
  // An empty intersection happens only outside the event the promise is
  // about; the interval then stays as it was.
  if (lo <= hi) {
    lower_ = lo;
    upper_ = hi;
  }
}

double BernsteinSequence::centre() const { return weights_ > 0 ? weighted_ / weights_ : 0.5; }

double DifferenceSequence::estimate() const {
  const std::uint64_t n = samples();
  if (n == 0)
    return 0;
  return (static_cast<double>(successesB_) - static_cast<double>(successesA_)) /
         static_cast<double>(n);
}

} // namespace smc
