// ErrorRateSprt: parameter checks, thresholds from the error rates, and the
// log-likelihood-ratio decision.
#include "ErrorRateSprt.h"

#include <cmath>

namespace smc {

const char *ErrorRateSprt::invalid(double theta, double delta, double alpha, double beta) {
  if (!(theta > 0 && theta < 1))
    return " : must have 0 < theta < 1";
  if (!(delta > 0 && delta < 0.5))
    return " : must have 0 < delta < 0.5";
  if (!(alpha > 0 && alpha < 0.5))
    return " : must have 0 < alpha < 0.5";
  if (!(beta > 0 && beta < 0.5))
    return " : must have 0 < beta < 0.5";
  if (theta - delta <= 0 || theta + delta >= 1)
    return " : indifference region borders 0 or 1";
  return nullptr;
}

ErrorRateSprt::ErrorRateSprt(double theta, double delta, double alpha, double beta)
    : p0(theta - delta), p1(theta + delta), logAccept(std::log((1 - alpha) / beta)),
      logReject(std::log(alpha / (1 - beta))) {}

double ErrorRateSprt::logLikelihoodRatio(unsigned long n, unsigned long x) const {
  return static_cast<double>(x) * std::log(p1 / p0) +
         static_cast<double>(n - x) * std::log((1 - p1) / (1 - p0));
}

ErrorRateSprt::Decision ErrorRateSprt::decide(unsigned long n, unsigned long x) const {
  const double llr = logLikelihoodRatio(n, x);
  if (llr > logAccept)
    return Decision::AcceptNull;
  if (llr < logReject)
    return Decision::RejectNull;
  return Decision::Continue;
}

} // namespace smc
