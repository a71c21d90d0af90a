// ConfidenceSequence: the test line `CS <delta> <c>`, an anytime-valid
// confidence interval for the success probability p of Bernoulli samples,
// which stops as soon as it is narrow.
//
// Method: Robbins' beta-binomial mixture (H. Robbins, Statistical methods
// related to the law of the iterated logarithm, Ann. Math. Statist. 41,
// 1970; S. R. Howard, A. Ramdas, J. McAuliffe, J. Sekhon, Time-uniform,
// nonparametric, nonasymptotic confidence sequences, Ann. Statist. 49, 2021,
// section 3). After n samples with x successes, for a prior Beta(a, b),
//
//   M_n(p) = [B(a + x, b + n - x) / B(a, b)] / [p^x (1 - p)^(n - x)],
//
// the ratio of the prior-averaged likelihood to the likelihood at p. The set
// C_n = {p : M_n(p) < 1 / (1 - c)} is an interval with ends lo_n, hi_n; the
// reported interval is the running intersection of C_1, ..., C_n over the
// counts seen so far, and the rule stops at the first call at which its
// width is at most 2 delta, with the midpoint as the estimate.
//
// Guarantee: P_p(|estimate - p| <= delta) >= c at every p in [0, 1] and for
// every pattern of calls (any sequence of increasing counts, any cap).
// Proof.
// 1. Under p the samples are independent Bernoulli(p). M_n(p) is the
//    likelihood ratio of the mixture law Q (draw q from Beta(a, b), then
//    samples i.i.d. Bernoulli(q)) against P_p on the first n samples, so
//    E_p[M_{n+1}(p) | first n samples] = M_n(p): it is a non-negative
//    martingale with M_0(p) = 1. (At p = 0 every sample fails, x = 0 and
//    M_n(0) = B(a, b + n) / B(a, b) < 1, so 0 never leaves C_n; p = 1
//    likewise.)
// 2. Ville's inequality (J. Ville, Etude critique de la notion de
//    collectif, 1939): for a non-negative supermartingale of mean 1,
//    P(exists n: M_n >= k) <= 1/k. With k = 1/(1 - c):
//    P_p(exists n: p not in C_n) <= 1 - c.
// 3. So with probability at least c, p lies in every C_n, hence in their
//    intersection over any set of times (the calls actually made), and in
//    particular in the interval [lo, hi] at the stopping call, whatever
//    random time that is. There hi - lo <= 2 delta, so the midpoint m
//    satisfies |m - p| <= (hi - lo)/2 <= delta.
// 4. C_n is an interval: log M_n(p) = const - x ln p - (n - x) ln(1 - p) is
//    convex in p (and in u = ln p), so its sublevel set is convex. It is
//    never empty: the maximum-likelihood value x/n has M_n <= 1 < 1/(1 - c),
//    because a prior average of likelihoods never exceeds their maximum.
//    For x = 0 the set reaches 0 (lo = 0), for x = n it reaches 1.
// The guarantee does not depend on the prior, on p, or on the stopping
// rule; the prior only moves the width. Each end is found by Brent's method
// on log M_n - ln(1/(1 - c)) (gsl_root_fsolver_brent) and the end of the
// final bracket that lies outside the set is returned, so the computed
// interval contains the exact one up to the rounding of the log-beta
// function (gsl_sf_lnbeta, relative error near 1e-15 of terms of size
// n ln 2: at n = 1e9 an error of about 1e-6 in log M, against a threshold of
// order 1).
//
// Prior: Beta(1/2, 1/2), the Jeffreys prior, whose mixture is the
// Krichevsky-Trofimov estimator (R. Krichevsky, V. Trofimov, IEEE Trans.
// Inf. Theory 27, 1981). Its regret against the best p in hindsight,
// ln(max_p likelihood / mixture), is at most (1/2) ln n + ln 2 for every
// sequence (F. Willems, Y. Shtarkov, T. Tjalkens, IEEE Trans. Inf. Theory
// 41, 1995), nearly the same at every x/n, and the width of C_n grows with
// that regret. The uniform prior Beta(1, 1) has regret up to ln(n + 1) for
// runs of all successes or all failures, that is near p = 0 or 1, where
// this rule is meant to save samples; priors with a = b > 1 favour the
// middle and cost more near the ends. For delta 0.05 and c 0.95 the exact
// mean sample numbers (rule on C_n alone, validation study) are, for
// a = b = 1/2, 1, 2: 72, 89, 125 at p = 0.01; 440, 447, 496 at p = 0.1;
// 1358, 1261, 1174 at p = 1/2 (CHB: 600 at every p).
//
// The running intersection makes the interval depend on which counts were
// seen, not only on the last ones; for counts that grow by one sample per
// call the result is a function of the sample path. It is what makes the
// rule stop early (about a quarter fewer samples near p = 1/2 than the rule
// on C_n alone). An intersection that comes out empty shows that p has left
// some C_n, the event of probability at most 1 - c outside the proof's
// point 3; the rule then starts again from the current C_n rather than
// stop on an interval that is known to be wrong. On the event of point 3
// this never happens, so the guarantee is unchanged.
//
// Cost. An update needs an end of C_n only where it can move the running
// interval. Where the running end r already lies inside C_n, with
// log M_n(r) below the threshold by a margin of 1e-9 of the size of its
// terms (far more than their rounding, some 1e-15 of it), C_n holds r, so
// its lower end (rounded outward, as computed) lies at or below r and
// max(lo, lo_n) = lo (for the upper end min(hi, hi_n) = hi): the Brent
// solve is skipped for one evaluation of log M_n. The running interval, and
// so the decision and its sample, are the same as with both ends solved.
// After a success the upper end usually takes this path, after a failure
// the lower one, and on long runs both. The intersection cannot come out
// empty on that path (r lies in both sets), so the restart above is
// unaffected.
//
// Skipped calls. follow() is update() with two changes that leave the
// running interval as it is. First, its room is 1e-12 of the size, not
// 1e-9: what the room must cover is the difference between log M as the
// check computes it at r and as Brent's method computes it near r, and the
// prior term, the one large error (the log-gamma terms cancel from size
// n ln n), is the same number in both, so what remains is the rounding of
// x ln p and f ln(1 - p) (at the lower end p <= x/n, so the rounding of
// exp in 1 - e^u adds at most 1e-16 x; the upper end mirrors it), some
// 1e-15 of the size: 1e-12 still leaves a thousandfold. With the larger
// room an end that has just moved stays "not clearly inside" for many
// calls at large n (1e-9 of n ln 2 is 7e-3 at n = 1e7, several samples'
// steps of log M), each one a Brent solve whose end is then thrown away;
// with the smaller one that happens about once per move.
// Second, even the evaluation (a log-beta function, two logarithms)
// is not needed on most calls: after an update at counts (n0, x0) that left
// both running ends r inside C_n0, follow() bounds log M_n(r) for the later
// counts with n <= n0 + K, x >= x0, f = n - x >= f0 without evaluating it.
// The prior term changes by exactly ln((a + x) / (a + b + n)) per success
// and ln((b + f) / (a + b + n)) per failure (the recurrence of the beta
// function), which over that box is at most A' = min(0, ln((a + x0 + K) /
// (a + b + n0))) and B' = min(0, ln((b + f0 + K) / (a + b + n0))); so with
// s = x - x0 and t = f - f0,
//
//   log M_n(r) <= log M_n0(r) + s (A' - ln r) + t (B' - ln(1 - r)),
//
// and the size of the terms grows by at most -ln r - ln((a + x0) / (a + b +
// n0 + K)) per success and -ln(1 - r) - ln((b + f0) / (a + b + n0 + K)) per
// failure. Where this bound, with the room of the size bound, 1e-13 of it
// more and 1e-14 N (1 + ln N) (N = a + b + n0 + K: the rounding of the two
// log-beta values that the bound joins), lies below the
// threshold, the evaluation would take the skipped path at both ends: the
// call is a no-op and costs a few multiplications. The calls that are
// evaluated are evaluated as update evaluates them (with the room above),
// so the running interval after every call is the same.
// Third, an end that moves is not solved at once. A few Newton steps in
// u = ln p from the running end give a point p; p e^d and p e^-d, with d
// the step in u that moves log M by four times the room, are checked as
// the skipped solve checks an end: log M below the threshold by the room
// at the first (the end that Brent's method would give lies at or below
// it) and above it by the room at the second (that end lies above it, less
// the relative width 4 eps |ln p| of Brent's last bracket and the rounding
// of exp, which are taken off). The moved end is kept as that bracket with
// the counts it belongs to; the upper end likewise on the mirror problem.
// Every comparison that the rule makes is then made on brackets where they
// settle it (the new end above the running one, or below it; the interval
// not empty and wider than 2 delta), and otherwise the kept ends are
// solved from their counts and the call is evaluated exactly; lo(), hi()
// and estimate() solve them too. The decision is never taken on a bracket,
// so the decision, its sample and its interval are those of update. A
// move costs some fifteen logarithms instead of a Brent solve (about 1 us
// at n = 10^7).
// unit.stats.ConfidenceSequence.SkippedCallsChangeNothing compares follow
// with both ends solved on every call and with update, call by call, on a
// table of random paths. The cost is in bench/stats/README.md.
#ifndef SMC_STATS_CONFIDENCESEQUENCE_H
#define SMC_STATS_CONFIDENCESEQUENCE_H

#include "Test.h"

namespace smc {

// The running intersection of the mixture intervals and its stopping rule,
// as a plain value (the validation study copies it along sample paths).
class MixtureSequence {
public:
  // The shape parameters of the default prior, Jeffreys'.
  static constexpr double jeffreys = 0.5;

  // Expects 0 < delta < 0.5, 0 < c < 1 (the registry's checks) and a prior
  // Beta(a, b) with a, b > 0.
  MixtureSequence(double delta, double c, double a = jeffreys, double b = jeffreys);

  // Takes the cumulative counts (n samples, x <= n successes; counts never
  // decrease from one call to the next) and returns whether the rule has
  // decided. Once decided, later calls change nothing. Solves only the ends
  // of C_n that can move the running interval (see the header).
  bool update(unsigned long n, unsigned long x);
  // The same result as update(n, x), skipping the evaluation where a bound
  // from the last evaluated call shows that it would change nothing (see
  // the header): O(1) on most calls.
  bool follow(unsigned long n, unsigned long x);
  // Calls of follow that evaluated (for the benchmark and the tests).
  unsigned long evaluations() const { return evaluated; }
  // The same step, with C_n already computed: intersects it with the
  // running interval and applies the stopping rule.
  bool advance(Interval current);
  // Back to the unit interval, undecided.
  void restart();

  bool decided() const { return done; }
  // The running interval; [0, 1] before the first call.
  double lo() const {
    resolve();
    return low;
  }
  double hi() const {
    resolve();
    return high;
  }
  // The midpoint of the running interval (the estimate once decided).
  double estimate() const {
    resolve();
    return 0.5 * (low + high);
  }

  double delta() const { return halfWidth; }
  double coverage() const { return level; }
  // ln(1 / (1 - c)), the threshold of log M_n.
  double logBound() const { return bound; }

  double priorA() const { return shapeA; }
  double priorB() const { return shapeB; }

  // C_n for the counts (n, x) alone, without the running intersection; both
  // ends solved.
  Interval mixtureInterval(unsigned long n, unsigned long x) const;

  // log M_n(p) for the prior Beta(a, b); p in [0, 1] (infinite where the
  // likelihood at p is 0).
  static double logMixture(unsigned long n, unsigned long x, double p, double a, double b);

private:
  // update(n, x) with the given room of the skipped solve (in units of the
  // size of the terms), also giving the prior term it computed.
  bool step(unsigned long n, unsigned long x, double room, double &logPrior);
  // Sets the bound of both ends from the counts (n, x) just evaluated, for
  // the running ends lying at or above r0 and at or below r1.
  void certify(unsigned long n, unsigned long x, double logPrior, double r0, double r1);
  // follow's evaluation with the moved ends kept as brackets: false where a
  // comparison or the decision needs an exact end (nothing changed then).
  bool bracketStep(unsigned long n, unsigned long x, double logPrior);
  // Solves the ends kept as brackets: low and high exact again.
  void resolve() const;

  // An end that moved without being solved: its exact value is the end
  // that Brent's method gives for the counts (n, x), which lies in
  // [lower, upper]; low or high then hold nothing.
  struct Pending {
    bool kept = false;
    unsigned long n = 0, x = 0;
    double lower = 0, upper = 0;
  };

  double halfWidth, level, bound, shapeA, shapeB;
  mutable double low, high;
  bool done;
  mutable Pending pending[2];
  // The counts that the certificate covers: n <= boxEnd, x >= boxX,
  // n - x >= boxF; none while boxEnd is 0. For both ends, log M plus its
  // margin is at most base + s * perSuccess + t * perFailure.
  unsigned long boxEnd = 0, boxX = 0, boxF = 0;
  double base[2] = {0, 0}, perSuccess[2] = {0, 0}, perFailure[2] = {0, 0};
  unsigned long evaluated = 0;
};

// The test of the line `CS <delta> <c>`: decides (EstimateReady) at the
// first update whose running interval has width at most 2 delta, with its
// midpoint as the estimate; the result carries the interval, which the
// text line shows.
class ConfidenceSequence : public Test {
public:
  struct Parameters {
    double delta, c;
  };
  ConfidenceSequence(const TestSpec &spec, const Parameters &p);
  // The parameters as given.
  const Parameters given;

  const MixtureSequence &sequence() const { return state; }

protected:
  Verdict rule(unsigned long n, unsigned long x) override;
  void describe(Result &result) const override;
  void forget() override { state.restart(); }

private:
  MixtureSequence state;
};

} // namespace smc

#endif
