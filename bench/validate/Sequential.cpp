// Sequential: the rule adapters of the confidence sequence and of Wald's
// test for the exact and simulated outcomes (the templates in Sequential.h).
#include "Sequential.h"

namespace smc {

Step SequenceRule::advance(const Interval &current) {
  if (!intersect)
    cs = ConfidenceSequence(cs.delta(), cs.coverage(), cs.priorA(), cs.priorB());
  if (!(current.lo <= truth && truth <= current.hi))
    left = true;
  if (!cs.advance(current))
    return Step{Stop::Continue, 0, 0, 0, true};
  return Step{Stop::Estimate, cs.estimate(), cs.lo(), cs.hi(), !left};
}

Step WaldRule::advance(ErrorRateSprt::Decision d) const {
  switch (d) {
  case ErrorRateSprt::Decision::AcceptNull:
    return Step{Stop::AcceptNull, 0, 0, 0, true};
  case ErrorRateSprt::Decision::RejectNull:
    return Step{Stop::RejectNull, 0, 0, 0, true};
  case ErrorRateSprt::Decision::Continue:
    break;
  }
  return Step{Stop::Continue, 0, 0, 0, true};
}

} // namespace smc
