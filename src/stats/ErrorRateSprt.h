// ErrorRateSprt: the test line `WALD <theta> <delta> <alpha> <beta>`,
// Wald's sequential probability ratio test stated by its error rates
// (A. Wald, Sequential tests of statistical hypotheses, Ann. Math. Statist.
// 16, 1945; Sequential Analysis, Wiley 1947, section 3.2).
//
// The null hypothesis p >= theta is represented by the upper border
// p1 = theta + delta of the indifference region, the alternative by the
// lower border p0 = theta - delta, as in SPRT. From the cumulative counts,
// llr = x ln(p1/p0) + (n - x) ln((1 - p1)/(1 - p0)). With the ratio of the
// alternative to the null, exp(-llr), Wald's thresholds are
// A = (1 - beta)/alpha and B = beta/(1 - alpha): the test rejects the null
// hypothesis when llr < -ln A = ln(alpha/(1 - beta)) and accepts it when
// llr > -ln B = ln((1 - alpha)/beta); equality decides nothing, as in SPRT.
// With alpha = beta = 1/(T + 1) these are SPRT's thresholds ln T and -ln T.
// The registry checks theta, delta, alpha and beta in reading order
// (0 < alpha, beta < 0.5), then SPRT's border and resolution checks, so the
// region borders p0, p1 lie strictly inside (0, 1) and both steps of llr are
// non-zero.
//
// Error rates: write alpha' = P(reject) at p = p1 and beta' = P(accept) at
// p = p0. The test ends with probability 1 at both borders, and on the
// rejecting stop exp(-llr) > A, on the accepting one exp(-llr) < B; since
// exp(-llr_n) is the likelihood ratio of P_p0 against P_p1, Wald's argument
// gives 1 - beta' >= A alpha' and beta' <= B (1 - alpha'). Hence
// alpha' <= alpha/(1 - beta), beta' <= beta/(1 - alpha) and
// alpha' + beta' <= alpha + beta; Wald's approximation, which neglects the
// overshoot, is alpha' = alpha and beta' = beta. Beyond the borders the
// errors are smaller still (the operating characteristic rises with p).
#ifndef SMC_STATS_ERRORRATESPRT_H
#define SMC_STATS_ERRORRATESPRT_H

#include "Test.h"

namespace smc {

class ErrorRateSprt : public Test {
public:
  struct Parameters {
    double theta, delta, alpha, beta;
  };
  ErrorRateSprt(const TestSpec &spec, const Parameters &p);
  // The parameters as given.
  const Parameters given;

  double logLikelihoodRatio(unsigned long n, unsigned long x) const;

  double lowerBorder() const { return p0; }
  double upperBorder() const { return p1; }
  // ln((1 - alpha)/beta): above it the null hypothesis is accepted.
  double acceptAbove() const { return logAccept; }
  // ln(alpha/(1 - beta)): below it the null hypothesis is rejected.
  double rejectBelow() const { return logReject; }

protected:
  // Depends on the counts alone.
  Verdict rule(unsigned long n, unsigned long x) override;

private:
  double p0, p1, logAccept, logReject;
};

} // namespace smc

#endif
