// SPRT: parameter checks and the log-likelihood-ratio decision rule.
#include "SPRT.h"

#include <cmath>

namespace smc {

SPRT::SPRT(const std::string &line) : HTest(line), delta(0), lowerBorder(0), upperBorder(0), T(0) {}

void SPRT::init() {
  ParamReader params(spec);
  params >> theta >> T >> delta;
  if (T <= 1)
    paramError(" : must have T > 1");
  if (theta >= 1 || theta <= 0)
    paramError(" : must have 0 < theta < 1");
  if (delta >= 0.5 || delta <= 0)
    paramError(" : must have 0 < delta < 0.5");
  lowerBorder = theta - delta > 0 ? theta - delta : 0;
  upperBorder = theta + delta < 1 ? theta + delta : 1;
  // Borders strictly between 0 and 1 keep both logarithms in doTest finite; theta = 0.95 with
  // delta = 0.1 clamps the upper one to 1 and is refused.
  if (lowerBorder <= 0 || upperBorder >= 1)
    paramError(" : indifference region borders 0 or 1");
  spec = params.label();
}

void SPRT::doTest(unsigned long n, unsigned long x) {
  const double p0 = lowerBorder;
  const double p1 = upperBorder;
  // With borders 0.4 and 0.6 each success adds ln 1.5, about 0.405, and each failure subtracts as
  // much; at T = 10 (ln T about 2.303) a lead of six successes accepts.
  const double llr = static_cast<double>(x) * std::log(p1 / p0) +
                     static_cast<double>(n - x) * std::log((1 - p1) / (1 - p0));
  const double logT = std::log(T);
  if (llr > logT)
    decide(2, n, x);
  else if (llr < -logT)
    decide(1, n, x);
}

} // namespace smc
