// BnWriter: writes a Network as a .bn model file that BnReader reads back
// as the same network: initial values, then rules (infix, with only the
// parentheses the structure needs, so never deeper than the text that was
// read), then the settings, probabilities as Python's repr() writes them.
// Converters from other formats use it, and the reader's fuzzer checks the
// round trip.
#ifndef SMC_ENGINE_BNWRITER_H
#define SMC_ENGINE_BNWRITER_H

#include <string>

#include "Network.h"

namespace smc::engine {

std::string writeBn(const Network &net);

} // namespace smc::engine

#endif
