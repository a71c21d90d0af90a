// Theory: the reference values that the validation compares the statistical
// tests with, and the margins that make its assertions safe.
//
// - Wald's approximations of the operating characteristic and the average
//   sample number of the sequential probability ratio test (A. Wald,
//   Sequential Analysis, Wiley 1947, chapter 3), which neglect the overshoot
//   of the log-likelihood ratio over its thresholds.
// - The exact coverage of a fixed-size estimate x/N (a binomial sum).
// - Chernoff's bound on a binomial tail, P(f >= q + e) <= exp(-R KL(q + e, q))
//   for the fraction f of R independent trials of probability q (H. Chernoff,
//   Ann. Math. Statist. 23, 1952; in the Kullback-Leibler form of W. Hoeffding,
//   J. Amer. Statist. Assoc. 58, 1963, eq. 2.1), from which the assertions of
//   the check take their margins.
#ifndef SMC_VALIDATE_THEORY_H
#define SMC_VALIDATE_THEORY_H

namespace smc {

// Wald's approximations for the test that accepts when the log-likelihood
// ratio of p1 against p0 rises above ln T and rejects when it falls below
// -ln T, at the true success probability p.
struct Wald {
  double accept; // probability of accepting (leaving through the upper threshold)
  double asn;    // average sample number
  double h;      // the non-zero root h of p (p1/p0)^h + (1-p) ((1-p1)/(1-p0))^h = 1
};
Wald waldSprt(double p, double p0, double p1, double T);

// Probability that |x/N - p| <= delta (with slack 1e-12 for rounding, as the
// validation counts coverage) when x is binomial with N trials and probability p.
double binomialCoverage(unsigned long N, double p, double delta);

// Kullback-Leibler divergence of Bernoulli(a) from Bernoulli(b).
double bernoulliKl(double a, double b);

// The smallest margin e such that a fraction of `runs` independent trials with
// probability at most q (above: at least q) exceeds q + e (falls below q - e)
// with probability below `failure`, by Chernoff's bound. Capped at 1 - q
// (at q) when no margin inside the unit interval is enough.
double marginAbove(double q, unsigned long runs, double failure);
double marginBelow(double q, unsigned long runs, double failure);

} // namespace smc

#endif
