// CHB: estimation of the success probability with a sample size fixed in
// advance by the Chernoff-Hoeffding bound (W. Hoeffding, Probability
// inequalities for sums of bounded random variables, J. Amer. Statist.
// Assoc. 58, 1963).
//
// From the half-width delta and the coverage probability c, init computes
// N = ceil(ln(1 / (1 - c)) / (2 delta^2)), the size at which the one-sided
// bound exp(-2 N delta^2) reaches 1 - c (the logarithm is of 1 / (1 - c),
// not of the two-sided 2 / (1 - c)); the first call with at least N
// samples takes the fraction of successes x/n as the estimate. N is held as
// a 64-bit sample count; a bound that is not finite or exceeds 2^63 is
// refused. A c so small that 1/(1 - c) rounds to 1 gives N = 0, which the
// result line reports as a bound that has not been set.
#ifndef SMC_CHB_H
#define SMC_CHB_H

#include "Estim.h"

namespace smc {

class CHB : public Estim {
public:
  explicit CHB(const std::string &line);
  void init() override;
  void doTest(unsigned long n, unsigned long x) override;

  // The Chernoff-Hoeffding sample bound; 0 until init.
  unsigned long N;
};

} // namespace smc

#endif
