// The parsed form of a BLTL property: a flat list of nodes in which the
// operands of every node come before it. Passes over the list in order see
// operands first, so printing, name resolution and evaluation need no
// recursion however deep the formula is.
#ifndef BLTL_FORMULA_H
#define BLTL_FORMULA_H

#include <cstdint>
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

// The last step the formula can look at, counted from the step it is
// judged at, on a trace whose times are the step numbers 0, 1, 2, ... (the
// runs of smc): F, G and U look up to their upper bound (a whole step,
// rounded down) further, X one step, nested operators add up, and the
// furthest of all paths counts. G<=40 a: 40; F<=3 G<=5 a: 8; X X a: 2;
// a U<=5 b: 5 (a is needed up to step 4, b up to 5). A window that holds
// no whole step (F[0.2,0.8]) looks at nothing beyond its own step.
// Capped at 2^61, far beyond any run.
std::int64_t horizon(const Formula &formula);

// The step of every node that the formula can look at furthest, as
// horizon counts it (horizon is the largest); -1 for a node never looked
// at (under a window that holds no step).
std::vector<std::int64_t> lookAhead(const Formula &formula);

// A bound in whole steps: rounded up (a lower bound) or down (an upper
// one), capped at 2^61.
std::int64_t boundRows(double bound, bool up);

} // namespace bltl

#endif
