// The parsed form of a BLTL property: a flat list of nodes in which the
// operands of every node come before it. Passes over the list in order see
// operands first, so printing, name resolution and evaluation need no
// recursion however deep the formula is.
#ifndef BLTL_FORMULA_H
#define BLTL_FORMULA_H

#include <string>
#include <string_view>
#include <vector>

#include "Diag.h"

namespace bltl {

enum class Op : unsigned char {
  // Numeric expressions.
  Number,
  Name,
  Negate,
  Add,
  Sub,
  Mul,
  Div,
  // Comparisons: numeric operands, a truth value.
  Less,
  LessEq,
  Greater,
  GreaterEq,
  Equal,
  NotEqual,
  // Formulas.
  True,
  False,
  Not,
  And,
  Or,
  Implies,
  Next,
  Until,      // left U[lower,upper] right
  Eventually, // F[lower,upper] left
  Always,     // G[lower,upper] left
};

// A numeric expression has a number as its value; everything else is a
// formula. A numeric expression in the place of a formula stands for
// "not 0".
bool isNumeric(Op op);

struct Node {
  Op op;
  int left = -1;  // first operand, or the only one
  int right = -1; // second operand of a binary operator
  double value = 0; // Number
  double lower = 0; // bounds of Until, Eventually and Always
  double upper = 0;
  std::string name; // Name
  int column = -1;  // Name: index of its trace column, set by resolveNames
  int line = 0;     // where the node's token is in the property text
  int col = 0;
};

struct Formula {
  std::vector<Node> nodes;
  int root = -1;
};

// The formula fully parenthesised, in a form that parses back to the same
// formula: every operator application in parentheses, bounds as
// "[lower,upper]", numbers in their shortest round-trip form, reserved
// names in double quotes.
std::string toText(const Formula &formula);

// Binds every name to the index of the trace column of that name. Returns
// one diagnostic (at the first unknown name, with its line of the property
// text) or none.
std::vector<Diag> resolveNames(Formula &formula, const std::vector<std::string> &columns,
                               std::string_view propertyText);

} // namespace bltl

#endif
