// The canonical dump of a network (see Dump.h).
#include "Dump.h"

#include "BnReader.h"
#include "FloatRepr.h"

namespace smc::engine {

std::string dumpExpr(const Expr &e, const Network &net) {
  switch (e.op) {
  case Expr::Op::Const:
    return e.value ? "True" : "False";
  case Expr::Op::Var:
    return net.nodes[static_cast<std::size_t>(e.var)].name;
  case Expr::Op::Not:
  case Expr::Op::And:
  case Expr::Op::Or: {
    std::string out = e.op == Expr::Op::Not ? "not(" : e.op == Expr::Op::And ? "and(" : "or(";
    for (std::size_t i = 0; i < e.args.size(); ++i)
      out += (i ? "," : "") + dumpExpr(e.args[i], net);
    return out + ")";
  }
  }
  return "?";
}

std::string dumpNetwork(const Network &net) {
  std::string out;
  for (const Node &n : net.nodes)
    out += n.name + " = " +
           (n.init == Init::True ? "True" : n.init == Init::False ? "False" : "Random") + "\n";
  for (const Node &n : net.nodes)
    if (n.rule)
      out += n.name + "* = " + dumpExpr(*n.rule, net) + "\n";
  const Settings &s = net.settings;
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
  for (const auto &[name, v] : s.init)
    out += name + " = " +
           (v == Init::True ? "True" : v == Init::False ? "False" : "Random") + "\n";
  return out;
}

} // namespace smc::engine
