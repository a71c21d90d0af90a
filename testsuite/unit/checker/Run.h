// Test helper: one whole check of a property text on a trace text, fed in
// pieces of a given size, as the program does with a file.
#ifndef BLTL_TEST_RUN_H
#define BLTL_TEST_RUN_H

#include <string>

#include "Checker.h"
#include "Parser.h"

namespace bltltest {

struct Run {
  bltl::Outcome outcome;
  size_t rowsRead;
  bltl::Diag diag;
  bool errorInProperty;
};

inline Run check(const std::string &property, const std::string &trace, size_t piece = 1 << 16) {
  bltl::ParseResult parsed = bltl::parseProperty(property);
  if (!parsed.diags.empty())
    return Run{bltl::Outcome::Error, 0, parsed.diags.front(), true};
  bltl::Checker checker(parsed.formula, property);
  bltl::Outcome o = bltl::Outcome::Undecided;
  for (size_t at = 0; at < trace.size() && o == bltl::Outcome::Undecided; at += piece)
    o = checker.feed(trace.data() + at, std::min(piece, trace.size() - at));
  if (o == bltl::Outcome::Undecided)
    o = checker.finish();
  return Run{o, checker.rowsRead(), checker.diag, checker.errorInProperty};
}

} // namespace bltltest

#endif
