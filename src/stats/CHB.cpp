// CHB: the sample bound, the fixed-size estimate and its result.
#include "CHB.h"

#include <algorithm>
#include <cmath>

namespace smc {

CHB::CHB(const TestSpec &spec, const Parameters &p)
    : Test(spec), delta(p.delta), c(p.c), N(static_cast<unsigned long>(std::ceil(rawBound(p)))),
      estimate(0) {}

double CHB::rawBound(const Parameters &p) {
  const double delta = p.delta;
  const double q = 1 / (1 - p.c);
  const double logQ = std::log(q);
  const double r = 1 / (2 * delta * delta);
  return logQ * r;
}

Verdict CHB::rule(unsigned long n, unsigned long x) {
  if (n < N)
    return Verdict::Undecided;
  estimate = static_cast<double>(x) / static_cast<double>(n);
  return Verdict::EstimateReady;
}

void CHB::describe(Result &result) const {
  if (result.verdict == Verdict::Undecided)
    return;
  result.estimate = estimate;
  result.interval = Interval{std::max(0.0, estimate - delta), std::min(1.0, estimate + delta)};
  result.bound = N;
  // Hoeffding's inequality on either side gives 1 - c; both sides together
  // 2c - 1.
  result.guarantee = "coverage at least " + formatNumber(std::max(0.0, 2 * c - 1)) + " (Hoeffding)";
  if (N == 0)
    result.error = "N has not been set";
}

} // namespace smc
