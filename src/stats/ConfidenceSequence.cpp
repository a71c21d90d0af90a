// ConfidenceSequence: the mixture martingale, its interval ends by Brent's
// method in log space, the running intersection with its stopping rule and
// the skipped solve of an end that cannot move, and the CS test around it.
#include "ConfidenceSequence.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_roots.h>
#include <gsl/gsl_sf_gamma.h>

namespace smc {

namespace {

// log M_n(e^u) - logBound as a function of u = ln p, for Brent's method.
struct EndProblem {
  double logPrior; // ln B(a + x, b + n - x) - ln B(a, b)
  double x, failures, logBound;
};

double endFunction(double u, void *params) {
  const EndProblem &e = *static_cast<const EndProblem *>(params);
  const double failureTerm = e.failures > 0 ? e.failures * std::log1p(-std::exp(u)) : 0.0;
  return e.logPrior - e.x * u - failureTerm - e.logBound;
}

double logPriorRatio(double x, double failures, double a, double b) {
  return gsl_sf_lnbeta(a + x, b + failures) - gsl_sf_lnbeta(a, b);
}

// The lower end of {p : log M_n(p) < logBound}, for x successes and
// `failures` failures, with logPrior = ln B(a + x, b + failures) - ln B(a, b).
//
// The set is {u : f(u) < 0} with f convex in u = ln p. Its right part
// contains u = ln(x/n), where f < 0 (see the header, point 4). On the left,
// -(n - x) ln(1 - e^u) >= 0 gives f(u) >= logPrior - x u - logBound, which is
// at least x > 0 at u0 = (logPrior - logBound)/x - 1; so [u0, ln(x/n)]
// brackets the one root left of the minimum, with no search and no
// overflow for any count.
double lowerEnd(double x, double failures, double logPrior, double logBound) {
  if (x == 0)
    return 0;
  EndProblem problem{logPrior, x, failures, logBound};
  gsl_function f{&endFunction, &problem};
  double inner = std::log(x / (x + failures));
  double outer = (problem.logPrior - logBound) / x - 1;
  // Rounding can only matter when the minimum of f lies within rounding of
  // 0, that is for c within rounding of 0: the set is then the point x/n.
  if (!(endFunction(inner, &problem) < 0))
    return x / (x + failures);
  gsl_root_fsolver *solver = gsl_root_fsolver_alloc(gsl_root_fsolver_brent);
  gsl_root_fsolver_set(solver, &f, outer, inner);
  for (int iteration = 0; iteration < 200; ++iteration) {
    gsl_root_fsolver_iterate(solver);
    outer = gsl_root_fsolver_x_lower(solver);
    inner = gsl_root_fsolver_x_upper(solver);
    if (gsl_root_test_interval(outer, inner, 0, 4 * std::numeric_limits<double>::epsilon()) !=
        GSL_CONTINUE)
      break;
  }
  gsl_root_fsolver_free(solver);
  // One unit in the last place outward covers the rounding of exp.
  return std::nextafter(std::exp(outer), 0.0);
}

// The upper end: M_n(p) for (x, a, b) equals M_n(1 - p) for (n - x, b, a),
// so it is the mirror image of a lower end (the prior term is symmetric).
// 1 - q is rounded upward, so that hi stays outside the set; 1 - hi is
// exact for hi >= 1/2 (Sterbenz), and hi < 1/2 needs q > 1/2, where the
// rounding is below 1e-16 absolute.
double upperEnd(double x, double failures, double logPrior, double logBound) {
  const double q = lowerEnd(failures, x, logPrior, logBound);
  double hi = 1 - q;
  if (1 - hi > q)
    hi = std::nextafter(hi, 1.0);
  return hi;
}

// The room that clearlyInside asks for, in units of the size of the terms:
// update's, and the closer one of follow (see the header, Skipped calls).
constexpr double updateRoom = 1e-9, followRoom = 1e-12;

// Whether p lies inside the set with room to spare: log M_n(p) below the
// threshold by `room` times the size of its terms (see the header, Cost).
bool clearlyInside(double x, double failures, double logPrior, double logBound, double p,
                   double room) {
  const double successTerm = x > 0 ? x * std::log(p) : 0.0;
  const double failureTerm = failures > 0 ? failures * std::log1p(-p) : 0.0;
  const double logM = logPrior - successTerm - failureTerm;
  const double size = 1 + std::fabs(logPrior) + std::fabs(successTerm) + std::fabs(failureTerm);
  return logM < logBound - room * size;
}

// Whether log M_n(p) lies above the threshold by room times the size of
// its terms: then the end that lowerEnd computes lies above p, up to the
// width of Brent's last bracket (see endBracket).
bool clearlyOutside(double x, double failures, double logPrior, double logBound, double p,
                    double room) {
  const double successTerm = x > 0 ? x * std::log(p) : 0.0;
  const double failureTerm = failures > 0 ? failures * std::log1p(-p) : 0.0;
  const double logM = logPrior - successTerm - failureTerm;
  const double size = 1 + std::fabs(logPrior) + std::fabs(successTerm) + std::fabs(failureTerm);
  return logM > logBound + room * size;
}

// A bracket [lower, upper] of the end that lowerEnd computes for these
// counts, without Brent's method: a few Newton steps in u = ln p from
// `start`, then p just inside and just outside the set, each checked as
// clearlyInside checks (lowerEnd's end then lies at or below it) and by
// clearlyOutside (lowerEnd's end then lies above it less the relative
// width 4 eps |ln p| of Brent's last bracket and the rounding of exp,
// taken off). False where the checks do not both hold.
bool endBracket(double x, double failures, double logPrior, double logBound, double start,
                double &lower, double &upper) {
  if (x == 0) {
    lower = upper = 0;
    return true;
  }
  const double top = x / (x + failures);
  if (!(start > 0) || !(start < top))
    return false;
  double u = std::log(start), slope = 0;
  for (int i = 0; i < 3; ++i) {
    const double e = std::exp(u);
    const double h = logPrior - x * u - (failures > 0 ? failures * std::log1p(-e) : 0.0) - logBound;
    slope = -x + failures * e / (1 - e);
    if (!(slope < 0))
      return false;
    u -= h / slope;
  }
  const double p = std::exp(u);
  const double size =
      1 + std::fabs(logPrior) + x * std::fabs(u) + failures * std::fabs(std::log1p(-p));
  // A step in u that moves log M by four times the room.
  const double d = 4 * followRoom * size / -slope + 1e-13;
  if (!(d < 1e-6))
    return false;
  upper = p * std::exp(d);
  lower = p * std::exp(-d);
  if (!(upper < top) || !clearlyInside(x, failures, logPrior, logBound, upper, followRoom) ||
      !clearlyOutside(x, failures, logPrior, logBound, lower, followRoom))
    return false;
  lower *= 1 - 1e-14 * (2 + std::fabs(std::log(lower)));
  return true;
}

} // namespace

MixtureSequence::MixtureSequence(double delta, double c, double a, double b)
    : halfWidth(delta), level(c), bound(-std::log1p(-c)), shapeA(a), shapeB(b), low(0), high(1),
      done(false) {}

double MixtureSequence::logMixture(unsigned long n, unsigned long x, double p, double a, double b) {
  const double xd = static_cast<double>(x), fd = static_cast<double>(n - x);
  // 0 ln 0 counts as 0: a count of zero puts no weight on its probability.
  const double successTerm = x > 0 ? xd * std::log(p) : 0.0;
  const double failureTerm = n > x ? fd * std::log1p(-p) : 0.0;
  return logPriorRatio(xd, fd, a, b) - successTerm - failureTerm;
}

Interval MixtureSequence::mixtureInterval(unsigned long n, unsigned long x) const {
  const double xd = static_cast<double>(x), fd = static_cast<double>(n - x);
  const double logPrior = logPriorRatio(xd, fd, shapeA, shapeB);
  return Interval{lowerEnd(xd, fd, logPrior, bound), upperEnd(xd, fd, logPrior, bound)};
}

bool MixtureSequence::advance(Interval current) {
  if (done)
    return true;
  resolve();
  boxEnd = 0; // the ends may move: the bound of follow no longer holds
  const double lo = std::max(low, current.lower), hi = std::min(high, current.upper);
  // An empty intersection means that p has left some C_n: start again from
  // C_n (see the header).
  low = lo <= hi ? lo : current.lower;
  high = lo <= hi ? hi : current.upper;
  done = high - low <= 2 * halfWidth;
  return done;
}

bool MixtureSequence::update(unsigned long n, unsigned long x) {
  double logPrior;
  return step(n, x, updateRoom, logPrior);
}

bool MixtureSequence::step(unsigned long n, unsigned long x, double room, double &logPrior) {
  if (done)
    return true;
  resolve();
  const double xd = static_cast<double>(x), fd = static_cast<double>(n - x);
  logPrior = logPriorRatio(xd, fd, shapeA, shapeB);
  Interval current;
  current.lower =
      clearlyInside(xd, fd, logPrior, bound, low, room) ? low : lowerEnd(xd, fd, logPrior, bound);
  current.upper =
      clearlyInside(xd, fd, logPrior, bound, high, room) ? high : upperEnd(xd, fd, logPrior, bound);
  return advance(current);
}

bool MixtureSequence::follow(unsigned long n, unsigned long x) {
  if (done)
    return true;
  if (n <= boxEnd && x >= boxX && n - x >= boxF) {
    const double s = static_cast<double>(x - boxX), t = static_cast<double>(n - x - boxF);
    if (base[0] + s * perSuccess[0] + t * perFailure[0] < bound &&
        base[1] + s * perSuccess[1] + t * perFailure[1] < bound)
      return false;
  }
  ++evaluated;
  const double xd = static_cast<double>(x), fd = static_cast<double>(n - x);
  double logPrior = logPriorRatio(xd, fd, shapeA, shapeB);
  if (!bracketStep(n, x, logPrior) && step(n, x, followRoom, logPrior))
    return true;
  certify(n, x, logPrior, pending[0].kept ? pending[0].lower : low,
          pending[1].kept ? pending[1].upper : high);
  return false;
}

void MixtureSequence::resolve() const {
  for (int e = 0; e < 2; ++e) {
    Pending &k = pending[e];
    if (!k.kept)
      continue;
    const double xd = static_cast<double>(k.x), fd = static_cast<double>(k.n - k.x);
    const double logPrior = logPriorRatio(xd, fd, shapeA, shapeB);
    (e == 0 ? low : high) =
        e == 0 ? lowerEnd(xd, fd, logPrior, bound) : upperEnd(xd, fd, logPrior, bound);
    k.kept = false;
  }
}

bool MixtureSequence::bracketStep(unsigned long n, unsigned long x, double logPrior) {
  const double xd = static_cast<double>(x), fd = static_cast<double>(n - x);
  // The running ends: low in [l0, l1], high in [h0, h1].
  const double l0 = pending[0].kept ? pending[0].lower : low;
  const double l1 = pending[0].kept ? pending[0].upper : low;
  const double h0 = pending[1].kept ? pending[1].lower : high;
  const double h1 = pending[1].kept ? pending[1].upper : high;
  Pending next[2] = {pending[0], pending[1]};
  double nl1 = l1, nh0 = h0;
  if (!clearlyInside(xd, fd, logPrior, bound, l0, followRoom)) {
    double c0, c1;
    if (!endBracket(xd, fd, logPrior, bound, l1, c0, c1))
      return false;
    if (c0 > l1) {
      next[0] = Pending{true, n, x, c0, c1};
      nl1 = c1;
    } else if (!(c1 < l0)) {
      return false;
    }
  }
  if (!clearlyInside(xd, fd, logPrior, bound, h1, followRoom)) {
    // The mirror image: q = 1 - p, successes and failures exchanged; the
    // upper end is 1 - q rounded upward (upperEnd).
    double q0, q1;
    if (!endBracket(fd, xd, logPrior, bound, 1 - h0, q0, q1))
      return false;
    const double c0 = 1 - q1, c1 = std::nextafter(1 - q0, 2.0);
    if (c1 < h0) {
      next[1] = Pending{true, n, x, c0, c1};
      nh0 = c0;
    } else if (!(c0 > h1)) {
      return false;
    }
  }
  // Not empty and not narrow enough, whatever the exact ends: the rule
  // neither restarts nor decides.
  if (!(nl1 < nh0) || !(nh0 - nl1 > 2 * halfWidth))
    return false;
  pending[0] = next[0];
  pending[1] = next[1];
  return true;
}

void MixtureSequence::certify(unsigned long n, unsigned long x, double logPrior, double r0,
                              double r1) {
  boxEnd = 0;
  const double xd = static_cast<double>(x), fd = static_cast<double>(n - x);
  // The box: long enough to pay for this evaluation many times over, short
  // enough that its own widening of the prior term (about K / (a + x0) per
  // success) stays small against the ends' distance from x/n.
  const unsigned long k =
      std::max(16ul, static_cast<unsigned long>(0.125 * static_cast<double>(n) * (r1 - r0)));
  const double kd = static_cast<double>(k);
  const double total = static_cast<double>(n) + shapeA + shapeB;
  const double successPrior = std::min(0.0, std::log((shapeA + xd + kd) / total));
  const double failurePrior = std::min(0.0, std::log((shapeB + fd + kd) / total));
  const double successSize = -std::log((shapeA + xd) / (total + kd));
  const double failureSize = -std::log((shapeB + fd) / (total + kd));
  // Rounding of the log-gamma terms (size N ln N) of both evaluations.
  const double slack = 1e-14 * (total + kd) * (1 + std::log1p(total + kd));
  // A count that the bound forbids has a factor too large for any sum.
  constexpr double forbidden = 1e300;
  const double ends[2] = {r0, r1};
  for (int e = 0; e < 2; ++e) {
    const double r = ends[e];
    // An end at 0 once successes are seen (or at 1 once failures are) has
    // an infinite log M: never inside, no box.
    if ((r <= 0 && xd > 0) || (r >= 1 && fd > 0))
      return;
    const double lnR = r > 0 ? std::log(r) : 0, ln1R = r < 1 ? std::log1p(-r) : 0;
    const double successTerm = xd > 0 ? xd * lnR : 0.0;
    const double failureTerm = fd > 0 ? fd * ln1R : 0.0;
    const double logM = logPrior - successTerm - failureTerm;
    const double size = 1 + std::fabs(logPrior) + std::fabs(successTerm) + std::fabs(failureTerm);
    constexpr double sizeMargin = followRoom + 1e-13;
    base[e] = logM + sizeMargin * size + slack;
    perSuccess[e] = r > 0 ? successPrior - lnR + sizeMargin * (successSize - lnR) : forbidden;
    perFailure[e] = r < 1 ? failurePrior - ln1R + sizeMargin * (failureSize - ln1R) : forbidden;
    if (!(base[e] < bound))
      return;
  }
  boxEnd = n + k;
  boxX = x;
  boxF = n - x;
}

void MixtureSequence::restart() {
  low = 0;
  high = 1;
  done = false;
  boxEnd = 0;
  pending[0].kept = pending[1].kept = false;
}

ConfidenceSequence::ConfidenceSequence(const TestSpec &spec, const Parameters &p)
    : Test(spec), given(p), state(p.delta, p.c) {}

Verdict ConfidenceSequence::rule(unsigned long n, unsigned long x) {
  return state.follow(n, x) ? Verdict::EstimateReady : Verdict::Undecided;
}

void ConfidenceSequence::describe(Result &result) const {
  if (result.verdict == Verdict::Undecided)
    return;
  result.estimate = state.estimate();
  result.interval = Interval{state.lo(), state.hi()};
  result.intervalShown = true;
  result.guarantee = "coverage at least " + formatNumber(state.coverage()) + " (anytime-valid)";
}

} // namespace smc
