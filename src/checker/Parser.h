// The parser of the property language: recursive descent over the grammar
// below, from the loosest binding to the tightest, with a limit on the
// nesting depth so that no input can exhaust the stack.
//
//   formula := or ( '->' formula )?
//   or      := and ( '|' and )*
//   and     := until ( '&' until )*
//   until   := unary ( 'U' bound until )?
//   unary   := '!' unary | 'F' bound unary | 'G' bound unary | 'X' unary | cmp
//   cmp     := sum ( ( '<' | '<=' | '>' | '>=' | '==' | '!=' ) sum )?
//   sum     := prod ( ( '+' | '-' ) prod )*
//   prod    := neg ( ( '*' | '/' ) neg )*
//   neg     := '-' neg | atom
//   atom    := NUMBER | NAME | '"' NAME '"' | 'true' | 'false' | '(' formula ')'
//   bound   := '<=' NUMBER | '[' NUMBER ',' NUMBER ']'
//
// '#' starts a comment to the end of the line. The parser prints nothing:
// it returns the formula, or the first error as a diagnostic.
#ifndef BLTL_PARSER_H
#define BLTL_PARSER_H

#include <string_view>
#include <vector>

#include "Diag.h"
#include "Formula.h"

namespace bltl {

// The deepest nesting of parentheses and prefix operators that is accepted.
constexpr int maxDepth = 1000;

struct ParseResult {
  Formula formula;         // meaningful only without diagnostics
  std::vector<Diag> diags; // empty, or the first error
};

ParseResult parseProperty(std::string_view text);

} // namespace bltl

#endif
