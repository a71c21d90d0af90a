// ConfidenceSequence: the mixture martingale, its interval ends by Brent's
// method in log space, and the running intersection with its stopping rule.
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

} // namespace

const char *ConfidenceSequence::invalid(double delta, double c) {
  if (!(delta > 0 && delta < 0.5))
    return " : must have 0 < delta < 0.5";
  if (!(c > 0 && c < 1))
    return " : must have 0 < c < 1";
  return nullptr;
}

ConfidenceSequence::ConfidenceSequence(double delta, double c, double a, double b)
    : halfWidth(delta), level(c), bound(-std::log1p(-c)), shapeA(a), shapeB(b), low(0), high(1),
      done(false) {}

double ConfidenceSequence::logMixture(unsigned long n, unsigned long x, double p, double a,
                                      double b) {
  const double xd = static_cast<double>(x), fd = static_cast<double>(n - x);
  const double logPrior = gsl_sf_lnbeta(a + xd, b + fd) - gsl_sf_lnbeta(a, b);
  // 0 ln 0 counts as 0: a count of zero puts no weight on its probability.
  const double successTerm = x > 0 ? xd * std::log(p) : 0.0;
  const double failureTerm = n > x ? fd * std::log1p(-p) : 0.0;
  return logPrior - successTerm - failureTerm;
}

// The set is {u : f(u) < 0} with f convex in u = ln p. Its right part
// contains u = ln(x/n), where f < 0 (see the header, point 4). On the left,
// -(n - x) ln(1 - e^u) >= 0 gives f(u) >= logPrior - x u - logBound, which is
// at least x > 0 at u0 = (logPrior - logBound)/x - 1; so [u0, ln(x/n)]
// brackets the one root left of the minimum, with no search and no
// overflow for any count.
double ConfidenceSequence::lowerEnd(unsigned long n, unsigned long x, double a, double b,
                                    double logBound) {
  if (x == 0)
    return 0;
  const double xd = static_cast<double>(x), fd = static_cast<double>(n - x);
  EndProblem problem{gsl_sf_lnbeta(a + xd, b + fd) - gsl_sf_lnbeta(a, b), xd, fd, logBound};
  gsl_function f{&endFunction, &problem};
  double inner = std::log(xd / static_cast<double>(n));
  double outer = (problem.logPrior - logBound) / xd - 1;
  // Rounding can only matter when the minimum of f lies within rounding of
  // 0, that is for c within rounding of 0: the set is then the point x/n.
  if (!(endFunction(inner, &problem) < 0))
    return xd / static_cast<double>(n);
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

Interval ConfidenceSequence::mixtureInterval(unsigned long n, unsigned long x) const {
  // M_n(p) for (x, a, b) equals M_n(1 - p) for (n - x, b, a): the upper end
  // is the mirror image of a lower end.
  // 1 - q is rounded upward, so that hi stays outside the set; 1 - hi is
  // exact for hi >= 1/2 (Sterbenz), and hi < 1/2 needs q > 1/2, where the
  // rounding is below 1e-16 absolute.
  const double q = lowerEnd(n, n - x, shapeB, shapeA, bound);
  double hi = 1 - q;
  if (1 - hi > q)
    hi = std::nextafter(hi, 1.0);
  return Interval{lowerEnd(n, x, shapeA, shapeB, bound), hi};
}

bool ConfidenceSequence::advance(Interval current) {
  if (done)
    return true;
  const double lo = std::max(low, current.lo), hi = std::min(high, current.hi);
  // An empty intersection means that p has left some C_n: start again from
  // C_n (see the header).
  low = lo <= hi ? lo : current.lo;
  high = lo <= hi ? hi : current.hi;
  done = high - low <= 2 * halfWidth;
  return done;
}

bool ConfidenceSequence::update(unsigned long n, unsigned long x) {
  if (done)
    return true;
  return advance(mixtureInterval(n, x));
}

} // namespace smc
