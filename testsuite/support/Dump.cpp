// The canonical dump of a network (see Dump.h).
#include "Dump.h"

#include "BnWriter.h"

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
    out += n.name + " = " + initName(n.init) + "\n";
  for (const Node &n : net.nodes)
    if (n.rule)
      out += n.name + "* = " + dumpExpr(*n.rule, net) + "\n";
  // The settings as the .bn writer writes them, then the initial values
  // that the settings record.
  out += writeBnSettings(net.settings);
  for (const auto &[name, v] : net.settings.init)
    out += name + " = " + initName(v) + "\n";
  return out;
}

} // namespace smc::engine
