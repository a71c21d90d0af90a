// CHB: parameter checks, the sample bound and the fixed-size estimate.
#include "CHB.h"

#include <cmath>

namespace smc {

CHB::CHB(const std::string &line) : Estim(line), N(0) {}

void CHB::init() {
  ParamReader params(spec);
  params >> delta >> c;
  if (delta >= 0.5 || delta <= 0)
    paramError(" : must have 0 < delta < 0.5");
  if (c <= 0)
    paramError(" : must have c > 0");
  // At c >= 1 the bound is infinite or undefined: the run would never end.
  if (c >= 1)
    paramError(" : must have c < 1");
  const double q = 1 / (1 - c);
  const double logQ = std::log(q);
  const double r = 1 / (2 * delta * delta);
  const double bound = logQ * r;
  // A bound beyond 2^63 samples (or an infinite or undefined one, from a
  // delta whose square underflows) cannot be counted to.
  if (!std::isfinite(bound) || bound > std::ldexp(1.0, 63))
    paramError(" : sample bound too large");
  N = static_cast<unsigned long>(std::ceil(bound));
  spec = params.label();
}

void CHB::doTest(unsigned long n, unsigned long x) {
  if (n < N)
    return;
  decide(1, n, x);
  estimate = static_cast<double>(x) / static_cast<double>(n);
}

} // namespace smc
