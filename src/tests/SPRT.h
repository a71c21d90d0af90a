// SPRT: Wald's sequential probability ratio test (A. Wald, Sequential Tests
// of Statistical Hypotheses, Ann. Math. Statist. 16, 1945).
//
// The null hypothesis p >= theta is represented by the upper border
// theta + delta of an indifference region, the alternative by the lower
// border theta - delta. From the cumulative counts, the log-likelihood ratio
// llr = x ln(p1/p0) + (n - x) ln((1 - p1)/(1 - p0)) is compared with ln T:
// above ln T accepts the null hypothesis, below -ln T rejects it; equality
// decides nothing.
#ifndef SMC_SPRT_H
#define SMC_SPRT_H

#include "HTest.h"

namespace smc {

class SPRT : public HTest {
public:
  explicit SPRT(const std::string &line);
  void init() override;
  void doTest(unsigned long n, unsigned long x) override;

  double delta;
  double lowerBorder;
  double upperBorder;
  double T;
};

} // namespace smc

#endif
