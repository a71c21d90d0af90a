// BayesEstim: Bayesian interval estimation of the success probability
// (P. Zuliani, A. Platzer, E. M. Clarke, Bayesian statistical model checking
// with application to Simulink/Stateflow verification, HSCC 2010).
//
// A beta prior with shape parameters alpha and beta is put on p. After x
// successes among n samples the posterior is Beta(x + alpha, n - x + beta)
// with mean m = (x + alpha) / (n + alpha + beta). The interval
// [m - delta, m + delta], moved inward where it would cross 0 or 1, has the
// posterior mass F(t1) - F(t0), F being the posterior beta distribution
// function (GSL's gsl_cdf_beta_P); the test decides, with m as the estimate
// and [t0, t1] as its interval, as soon as that mass reaches c.
//
// Cost. Two evaluations of F cost 0.5 to 10 us (more for large counts), so
// the rule does not evaluate the mass on every call. From the counts
// (n0, x0) of a call it bounds the mass of every pair of counts in a box
// ahead of them, x0 <= x <= x0 + S and f0 <= f <= f0 + F (f = n - x; S and
// F share the box's K samples as the counts so far share successes and
// failures, plus one each), and while that bound lies below c every call
// inside the box is undecided without any work. The bound: with a0 = x0 +
// alpha, b0 = f0 + beta, the means of the box lie in [m-, m+] = [a0 / (a0 +
// b0 + F), (a0 + S) / (a0 + S + b0)], so every interval lies inside [T0, T1]
// = [t0(m-), t1(m+)] (both ends are non-decreasing in m, the moved ones
// too); and Beta(a, b) grows stochastically with a and shrinks with b, so
// over the box F_{a,b}(T1) <= F_{a0, b0+F}(T1) and F_{a,b}(T0) >=
// F_{a0+S, b0}(T0):
//
//   mass <= F_{a0, b0+F}(T1) - F_{a0+S, b0}(T0),
//
// two evaluations of F for about K calls. The bound must stay below c by
// 1e-7 plus 1e-14 N (1 + ln N), N = a0 + b0 + K (GSL's error, whose
// log-beta prefactor has terms of size N ln N, is orders below that), and
// T0, T1 are widened by 1e-12 against the rounding of m - delta, so a call
// that is skipped would have been undecided as computed; the calls that are
// evaluated are evaluated exactly as before, so the decision, its sample
// and its numbers are those of the rule evaluated on every call. The
// bound exceeds the mass by about a slope times K; K is set from the gap
// c - mass at the last evaluation and the slope that the last failed bound
// showed, grows by an eighth while bounds hold, and is 0 (every call
// evaluated) within a few samples' worth of c.
#ifndef SMC_BAYESESTIM_H
#define SMC_BAYESESTIM_H

#include "Test.h"

namespace smc {

class BayesEstim : public Test {
public:
  struct Parameters {
    double delta, c, alpha, beta;
  };
  BayesEstim(const TestSpec &spec, const Parameters &p);

  double delta;
  double c;
  double alpha;
  double beta;
  // Set when the test decides.
  double estimate;
  Interval interval;

  // The posterior mass of the rule for the counts (n, x), with its interval.
  static double posteriorMass(unsigned long n, unsigned long x, double delta, double alpha,
                              double beta, Interval &interval);
  // An upper bound of posteriorMass over the counts (n, x) with x0 <= x <=
  // x0 + successes and f0 <= n - x <= f0 + failures, f0 = n0 - x0 (see the
  // header).
  static double massBound(unsigned long n0, unsigned long x0, unsigned long successes,
                          unsigned long failures, double delta, double alpha, double beta);

  // Calls of rule that evaluated the mass (for the benchmark and the tests).
  unsigned long evaluations() const { return evaluated; }

protected:
  Verdict rule(unsigned long n, unsigned long x) override;
  void describe(Result &result) const override;
  void forget() override;

private:
  void clearBox();
  // The box of counts known undecided: boxX <= x <= boxX + boxSuccesses,
  // boxF <= n - x <= boxF + boxFailures.
  unsigned long boxX, boxF, boxSuccesses, boxFailures;
  // The next box's extent K in samples; 0: evaluate every call until the
  // gap allows one.
  unsigned long stride = 0;
  // The bound's excess over the mass per unit of K, as last measured.
  double slopeSeen = 0;
  unsigned long evaluated = 0;
};

} // namespace smc

#endif
