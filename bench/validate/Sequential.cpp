// Sequential: the rule adapter of the confidence sequence for the exact and
// simulated outcomes (the templates in Sequential.h).
#include "Sequential.h"

namespace smc {

Step SequenceRule::advance(const Interval &current) {
  if (!intersect)
    cs.restart();
  if (!(current.lower <= truth && truth <= current.upper))
    left = true;
  if (!cs.advance(current))
    return Step{Stop::Continue, 0, 0, 0, true};
  return Step{Stop::Estimate, cs.estimate(), cs.lo(), cs.hi(), !left};
}

} // namespace smc
