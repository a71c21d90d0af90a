// SPRT: Wald's sequential probability ratio test (A. Wald, Sequential Tests
// of Statistical Hypotheses, Ann. Math. Statist. 16, 1945).
//
// The null hypothesis p >= theta is represented by the upper border
// theta + delta of an indifference region, the alternative by the lower
// border theta - delta. From the cumulative counts, the log-likelihood ratio
// llr = x ln(p1/p0) + (n - x) ln((1 - p1)/(1 - p0)) is compared with ln T:
// above ln T accepts the null hypothesis, below -ln T rejects it; equality
// decides nothing. The registry refuses a region so narrow that either
// logarithm is 0 in double precision: llr could then never move on a
// success (or on a failure), and a run of such outcomes would never end.
#ifndef SMC_SPRT_H
#define SMC_SPRT_H

#include "Test.h"

namespace smc {

class SPRT : public Test {
public:
  // The parameters in reading order.
  struct Parameters {
    double theta, T, delta;
  };
  SPRT(const TestSpec &spec, const Parameters &p);

  // What one success and one failure add to llr.
  static double successStep(double theta, double delta);
  static double failureStep(double theta, double delta);

  double theta;
  double T;
  double delta;
  double lowerBorder;
  double upperBorder;

protected:
  Verdict rule(unsigned long n, unsigned long x) override;
};

} // namespace smc

#endif
