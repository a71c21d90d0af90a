// The .bn writer (BnWriter.h).
#include "BnWriter.h"

#include <algorithm>

#include "BnReader.h"
#include "FloatRepr.h"

namespace smc::engine {

namespace {

// Binding strength: or < and < not and operands.
int level(const Expr &e) {
  // Constants, variables and 'not' share the top level, as none of them needs parentheses inside
  // another operator.
  return e.op == Expr::Op::Or ? 1 : e.op == Expr::Op::And ? 2 : 3;
}

// Appends e; nesting is the number of 'not's and open parentheses around
// it, deepest the largest nesting of any operand.
void write(const Expr &e, const Network &net, std::string &out, int nesting, int &deepest) {
  deepest = std::max(deepest, nesting);
  switch (e.op) {
  case Expr::Op::Const:
    out += e.value ? "True" : "False";
    return;
  case Expr::Op::Var:
    // Needs a resolved rule: var must be an index into net.nodes.
    out += net.nodes[static_cast<std::size_t>(e.var)].name;
    return;
  case Expr::Op::Not: {
    out += "not ";
    const Expr &a = e.args[0];
    bool paren = level(a) < 3;
    out += paren ? "(" : "";
    // Counts one level for the 'not' and one for a parenthesis, just as parseNot does: in "not (a
    // or b)" both operands are at nesting 2.
    write(a, net, out, nesting + 1 + (paren ? 1 : 0), deepest);
    out += paren ? ")" : "";
    return;
  }
  case Expr::Op::And:
  case Expr::Op::Or:
    for (std::size_t i = 0; i < e.args.size(); ++i) {
      if (i)
        out += e.op == Expr::Op::And ? " and " : " or ";
      // A same-operator operand keeps its own chain; a weaker one needs
      // parentheses to bind.
      const Expr &a = e.args[i];
      // Equal levels get parentheses too, so And(a, And(b, c)) is written "a and (b and c)" and is
      // not flattened to three operands when read back. An And inside an Or needs none.
      bool paren = level(a) <= level(e);
      out += paren ? "(" : "";
      write(a, net, out, nesting + (paren ? 1 : 0), deepest);
      out += paren ? ")" : "";
    }
    return;
  }
}

} // namespace

std::string writeBnExpr(const Expr &e, const Network &net, int *depth) {
  std::string out;
  int deepest = 0;
  write(e, net, out, 0, deepest);
  if (depth)
    *depth = deepest;
  return out;
}

const char *initName(Init init) {
  switch (init) {
  case Init::True:
    return "True";
  case Init::False:
    return "False";
  case Init::Random:
    return "Random";
  }
  return "Random";
}

// An unset option gives no line, so it stays unset after reading back. Initial values held in
// Settings::init are not written here.
std::string writeBnSettings(const Settings &s) {
  std::string out;
  if (s.steps)
    out += "@steps " + std::to_string(*s.steps) + "\n";
  if (s.scheme)
    out += std::string("@scheme ") + schemeName(*s.scheme) + "\n";
  if (s.noise)
    out += "@noise " + pyFloatRepr(*s.noise) + "\n";
  for (const auto &[name, p] : s.nodeNoise)
    out += "@noise " + name + " " + pyFloatRepr(p) + "\n";
  for (const auto &[name, v] : s.fix)
    out += "@fix " + name + (v ? " 1" : " 0") + "\n";
  if (s.initFile)
    out += "@init-file " + *s.initFile + "\n";
  return out;
}

std::string writeBn(const Network &net) {
  std::string out = writeBnSettings(net.settings);
  // The reader numbers nodes in the order of these lines, so writing them in net.nodes order keeps
  // every node's index.
  for (const Node &n : net.nodes)
    out += n.name + " = " + initName(n.init) + "\n";
  // A node without a rule gets no line here, and reads back without one.
  for (const Node &n : net.nodes)
    if (n.rule)
      out += n.name + "* = " + writeBnExpr(*n.rule, net) + "\n";
  return out;
}

} // namespace smc::engine
