// The indifference region of SPRT and BFTI: the borders theta - delta and
// theta + delta, each clipped to the unit interval (the registry refuses a
// region that reaches 0 or 1, so a built test has both borders inside).
#ifndef SMC_REGION_H
#define SMC_REGION_H

namespace smc {

struct Region {
  double lower;
  double upper;
};

inline Region indifferenceRegion(double theta, double delta) {
  return Region{theta - delta > 0 ? theta - delta : 0, theta + delta < 1 ? theta + delta : 1};
}

} // namespace smc

#endif
