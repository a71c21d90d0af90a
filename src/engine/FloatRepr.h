// Python's repr() of a float, as boolsim writes the probabilities it reads,
// so that a .bn file written here reads back as the same doubles and as
// boolsim would write them.
#ifndef SMC_FLOATREPR_H
#define SMC_FLOATREPR_H

#include <string>

namespace smc::engine {

// repr() of a float: the shortest digits that read back as the same
// double, in fixed notation for 1e-4 <= |x| < 1e16, else d.ddde-XX.
std::string pyFloatRepr(double x);

} // namespace smc::engine

#endif
