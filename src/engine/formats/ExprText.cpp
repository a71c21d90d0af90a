// Expression printing for the text writers, and the small helpers the
// readers and writers share.
#include "ExprText.h"

#include <algorithm>

namespace smc::engine::formats {

const Spelling bnSpelling = {" and ", " or ", "not ", "True", "False", false};
const Spelling boolNetSpelling = {" & ", " | ", "!", "1", "0", true};

namespace {

// Precedence levels: an operand is parenthesised when its own level is
// below what its position needs.
enum Level { OrLevel = 0, AndLevel = 1, UnaryLevel = 2 };

// Must agree with print(): an and/or with one operand prints as that operand alone and takes its
// level, and an empty one prints as a constant word, so it binds as tightly as a name.
Level levelOf(const Expr &e) {
  if ((e.op == Expr::Op::And || e.op == Expr::Op::Or) && e.args.size() >= 2)
    return e.op == Expr::Op::And ? AndLevel : OrLevel;
  if ((e.op == Expr::Op::And || e.op == Expr::Op::Or) && e.args.size() == 1)
    return levelOf(e.args[0]);
  return UnaryLevel;
}

void print(const Expr &e, const Network &net, const Spelling &s, int depth, int &maxDepth,
           std::string &out);

void printOperand(const Expr &e, Level needed, const Network &net, const Spelling &s, int depth,
                  int &maxDepth, std::string &out) {
  if (levelOf(e) < needed) {
    out += '(';
    print(e, net, s, depth + 1, maxDepth, out);
    out += ')';
  } else {
    print(e, net, s, depth, maxDepth, out);
  }
}

void print(const Expr &e, const Network &net, const Spelling &s, int depth, int &maxDepth,
           std::string &out) {
  // Taken at every node, so maxDepth ends as the deepest level over the whole tree, not that of
  // the last branch.
  maxDepth = std::max(maxDepth, depth);
  switch (e.op) {
  case Expr::Op::Const:
    out += e.value ? s.trueWord : s.falseWord;
    return;
  case Expr::Op::Var:
    // e.var must be a valid index into net.nodes; it is not checked here.
    out += net.nodes[static_cast<std::size_t>(e.var)].name;
    return;
  case Expr::Op::Not: {
    out += s.notOp;
    const Expr &a = e.args[0];
    if (s.parenthesiseDoubleNot && a.op == Expr::Op::Not) {
      out += '(';
      // One level for the negation and one for the parentheses, as printOperand() would add: in
      // "!(!A)" the outer negation is at 0, the inner at 2 and A at 3.
      print(a, net, s, depth + 2, maxDepth, out);
      out += ')';
    } else {
      printOperand(a, UnaryLevel, net, s, depth + 1, maxDepth, out);
    }
    return;
  }
  case Expr::Op::And:
  case Expr::Op::Or: {
    bool isAnd = e.op == Expr::Op::And;
    // An empty conjunction is true, an empty disjunction false (evaluate()).
    if (e.args.empty()) {
      out += isAnd ? s.trueWord : s.falseWord;
      return;
    }
    Level needed = isAnd ? UnaryLevel : AndLevel;
    if (e.args.size() == 1) {
      // No parentheses are needed here: levelOf() looked through this node, so the caller has
      // already added any that the operand needs.
      print(e.args[0], net, s, depth, maxDepth, out);
      return;
    }
    for (std::size_t i = 0; i < e.args.size(); ++i) {
      if (i > 0)
        out += isAnd ? s.andOp : s.orOp;
      // An and-term that is itself an and prints without parentheses, an
      // or-term of an or likewise.
      const Expr &a = e.args[i];
      Level l = levelOf(a);
      // Passing the operand's own level as the needed one suppresses the parentheses, since and
      // and or are associative. And(A, And(B, C), Or(D, E)) prints as "A & B & C & (D | E)", with
      // only D and E one level deeper.
      printOperand(a, (isAnd && l == AndLevel) || (!isAnd && l == OrLevel) ? l : needed, net, s,
                   depth, maxDepth, out);
    }
    return;
  }
  }
}

} // namespace

std::string tooDeepMessage(const std::string &node, int limit, const std::string &format) {
  return "the rule for '" + node + "' is nested deeper than " + std::to_string(limit) +
         " levels, the limit of " + format;
}

std::string exprText(const Expr &e, const Network &net, const Spelling &s, int *depth) {
  std::string out;
  int maxDepth = 0;
  print(e, net, s, 0, maxDepth, out);
  if (depth)
    *depth = maxDepth;
  return out;
}

bool isIdentifier(const std::string &name) {
  // Explicit ASCII ranges keep the answer independent of the locale, which isalpha() would not.
  auto start = [](char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (name.empty() || !start(name[0]))
    return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return start(c) || (c >= '0' && c <= '9'); });
}

// out is not cleared, so calls for several expressions gather one list without repeats. With A as
// 0 and B as 1, (A & B) | A appends 0, then 1.
void collectVars(const Expr &e, std::vector<int> &out) {
  if (e.op == Expr::Op::Var) {
    if (std::find(out.begin(), out.end(), e.var) == out.end())
      out.push_back(e.var);
    return;
  }
  for (const Expr &a : e.args)
    collectVars(a, out);
}

} // namespace smc::engine::formats
