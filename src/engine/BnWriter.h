// BnWriter: writes a Network as a .bn model file that BnReader reads back
// as the same network: the settings that are set (probabilities as
// Python's repr() writes them), initial values, then rules (infix, with
// only the parentheses the structure needs, so never deeper than the text
// that was read).
// This is the one .bn writer: the format layer's formats::writeBn adds the
// refusals for networks from other formats (names .bn cannot hold, rules
// nested deeper than the reader takes), and the reader's fuzzer checks the
// round trip.
#ifndef SMC_ENGINE_BNWRITER_H
#define SMC_ENGINE_BNWRITER_H

#include <string>

#include "Network.h"

namespace smc::engine {

std::string writeBn(const Network &net);

// The settings that are set, one line each, as writeBn writes them: @steps,
// @scheme, @noise (every node's, then each node's own), @fix.
std::string writeBnSettings(const Settings &settings);

// An initial value as .bn writes it: "True", "False" or "Random".
const char *initName(Init init);

// One rule's right-hand side as writeBn writes it. depth, when given,
// receives the deepest nesting of 'not' and parentheses around an operand
// of the text, the measure that readBn limits to maxRuleDepth.
std::string writeBnExpr(const Expr &e, const Network &net, int *depth = nullptr);

} // namespace smc::engine

#endif
