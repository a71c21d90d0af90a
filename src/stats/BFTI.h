// BFTI: the Bayes factor test with an indifference region. The null
// hypothesis p >= theta + delta is tested against H_1: p <= theta - delta;
// the open region between the two borders belongs to neither.
//
// A beta prior with shape parameters alpha and beta is put on p. After x
// successes among n samples, with F the beta distribution function of the
// posterior Beta(alpha + x, beta + n - x) (GSL's gsl_cdf_beta_P), the Bayes
// factor is B = priorOdds Q0 / Q1 with Q0 = 1 - F(theta + delta) and
// Q1 = F(theta - delta); priorOdds = F0 / (1 - F0) with F0 the prior mass at
// or below theta - delta, so its denominator counts the indifference region
// with the null side. B > T accepts, B < 1/T rejects; equality decides
// nothing, and so does a B that is not a number (all posterior mass inside
// the region at double precision). After the Bayes factor test of Jha et al.
// (CMSB 2009), with the indifference region of Wald's test. The prior is
// refused as for BFT. A region narrower than double precision is not: its
// borders then meet at theta and the rule is BFT's, which still decides.
#ifndef SMC_BFTI_H
#define SMC_BFTI_H

#include "Test.h"

namespace smc {

class BFTI : public Test {
public:
  struct Parameters {
    double theta, T, alpha, beta, delta;
  };
  BFTI(const TestSpec &spec, const Parameters &p);
  // The upper end of H_1: the lower border of the indifference region.
  static double h1Border(const Parameters &p);

  double theta;
  double T;
  double priorOdds;
  double alpha;
  double beta;
  double delta;
  double lowerBorder;
  double upperBorder;

protected:
  Verdict rule(unsigned long n, unsigned long x) override;
};

} // namespace smc

#endif
