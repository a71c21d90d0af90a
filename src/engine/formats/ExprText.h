// Printing a rule's expression tree in the operator spelling of one text
// format (and/or/not or &/|/!), with only the parentheses that the
// precedence (not over and over or) needs; and the helpers every reader and
// writer shares.
#ifndef SMC_ENGINE_FORMATS_EXPRTEXT_H
#define SMC_ENGINE_FORMATS_EXPRTEXT_H

#include <string>
#include <vector>

#include "Network.h"

namespace smc::engine::formats {

struct Spelling {
  const char *andOp;  // between and-terms, with its blanks
  const char *orOp;
  const char *notOp;  // before its operand
  const char *trueWord;
  const char *falseWord;
  // BoolNet's parser reads no "!!": a negated negation is printed "!(!A)".
  bool parenthesiseDoubleNot;
};

extern const Spelling bnSpelling;     // A and not (B or C), True, False
extern const Spelling boolNetSpelling; // A & !(B | C), 1, 0

// The expression as text; depth receives the deepest nesting of
// parentheses and negations in it (what the .bn reader limits).
std::string exprText(const Expr &e, const Network &net, const Spelling &s, int *depth = nullptr);

// The refusal of a writer whose text for node's rule would be nested
// deeper than limit levels, the most that the reader of format takes.
std::string tooDeepMessage(const std::string &node, int limit, const std::string &format);

// Identifier: a letter or '_', then letters, digits or '_' (ASCII).
bool isIdentifier(const std::string &name);

// The nodes an expression reads, each once, in order of first appearance.
void collectVars(const Expr &e, std::vector<int> &out);

} // namespace smc::engine::formats

#endif
