// ErrorRateSprt: Wald's sequential probability ratio test stated by its
// error rates (A. Wald, Sequential tests of statistical hypotheses, Ann.
// Math. Statist. 16, 1945; Sequential Analysis, Wiley 1947, section 3.2).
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

namespace smc {

class ErrorRateSprt {
public:
  enum class Decision { Continue, AcceptNull, RejectNull };

  // The first parameter check that fails, as the message of its error line
  // (it begins with " : "), or nullptr: 0 < theta < 1, 0 < delta < 0.5,
  // 0 < alpha < 0.5, 0 < beta < 0.5, then the borders theta -+ delta strictly
  // inside (0, 1).
  static const char *invalid(double theta, double delta, double alpha, double beta);

  // Expects valid parameters (see invalid).
  ErrorRateSprt(double theta, double delta, double alpha, double beta);

  // The decision on the cumulative counts (n samples, x <= n successes);
  // it depends on the counts alone.
  Decision decide(unsigned long n, unsigned long x) const;
  double logLikelihoodRatio(unsigned long n, unsigned long x) const;

  double lowerBorder() const { return p0; }
  double upperBorder() const { return p1; }
  // ln((1 - alpha)/beta): above it the null hypothesis is accepted.
  double acceptAbove() const { return logAccept; }
  // ln(alpha/(1 - beta)): below it the null hypothesis is rejected.
  double rejectBelow() const { return logReject; }

private:
  double p0, p1, logAccept, logReject;
};

} // namespace smc

#endif
