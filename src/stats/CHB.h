// CHB: estimation of the success probability with a sample size fixed in
// advance by the Chernoff-Hoeffding bound (W. Hoeffding, Probability
// inequalities for sums of bounded random variables, J. Amer. Statist.
// Assoc. 58, 1963).
//
// From the half-width delta and the coverage probability c, the test
// computes N = ceil(ln(1 / (1 - c)) / (2 delta^2)), the size at which the
// one-sided bound exp(-2 N delta^2) reaches 1 - c (the logarithm is of
// 1 / (1 - c), not of the two-sided 2 / (1 - c)); the first update with at
// least N samples takes the fraction of successes x/n as the estimate, for
// the interval estimate -+ delta. N is held as a 64-bit sample count; the
// registry refuses a bound that is not finite or exceeds 2^63. A c so small
// that 1/(1 - c) rounds to 1 (below about 1e-16) gives N = 0: the test then
// decides at the first sample, but its result carries the error "N has not
// been set", so the result line stops after the counts and the run ends
// with that error.
#ifndef SMC_CHB_H
#define SMC_CHB_H

#include "Test.h"

namespace smc {

class CHB : public Test {
public:
  struct Parameters {
    double delta, c;
  };
  CHB(const TestSpec &spec, const Parameters &p);

  // The bound before rounding up, ln(1 / (1 - c)) / (2 delta^2).
  static double rawBound(const Parameters &p);

  double delta;
  double c;
  // The Chernoff-Hoeffding sample bound.
  unsigned long N;
  double estimate;

  std::optional<std::uint64_t> plannedSamples() const override { return N; }

protected:
  Verdict rule(unsigned long n, unsigned long x) override;
  void describe(Result &result) const override;
};

} // namespace smc

#endif
