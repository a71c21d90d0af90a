// The canonical dump of a network (see Dump.h).
#include "Dump.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "BnReader.h"

namespace smc::engine {

std::string pyFloatRepr(double x) {
  // Shortest round-trip digits from to_chars, laid out as CPython's
  // float_repr_style "short" does (Objects/floatobject.c, format 'r').
  char buf[64];
  // Example: 0.05 gives "5e-02", so digits is "5", exp10 is -2 and decpt is -1. The branch for
  // decpt <= 0 then writes "0.", one zero and "5".
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string sci(buf, r.ptr);
  std::string sign;
  // The sign is set aside so that the steps below can count digits from position 0. Negative zero
  // comes out as "-0.0".
  if (!sci.empty() && sci[0] == '-') {
    sign = "-";
    sci.erase(0, 1);
  }
  if (sci == "inf" || sci == "nan")
    return sign + sci;
  std::size_t e = sci.find('e');
  std::string digits = sci.substr(0, e);
  int exp10 = std::atoi(sci.c_str() + e + 1);
  if (digits.size() > 1)
    digits.erase(1, 1); // the point
  int decpt = exp10 + 1;  // value = 0.DIGITS * 10^decpt
  if (digits == "0")
    decpt = 1;
  std::string out;
  // The limits for plain notation: 0.0001 has decpt -3 and stays plain, 0.00001 has -4 and becomes
  // "1e-05". At the other end 1e15 is written out, while 1e16 has decpt 17 and becomes "1e+16".
  if (decpt <= -4 || decpt > 16) {
    out = digits.substr(0, 1);
    if (digits.size() > 1)
      out += "." + digits.substr(1);
    int ex = decpt - 1;
    char eb[16];
    std::snprintf(eb, sizeof eb, "e%c%02d", ex < 0 ? '-' : '+', ex < 0 ? -ex : ex);
    out += eb;
  } else if (decpt <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-decpt), '0') + digits;
  } else if (static_cast<std::size_t>(decpt) >= digits.size()) {
    // The ".0" keeps a whole number recognizable as a float: 1 becomes "1.0".
    out = digits + std::string(static_cast<std::size_t>(decpt) - digits.size(), '0') + ".0";
  } else {
    out = digits.substr(0, static_cast<std::size_t>(decpt)) + "." +
          digits.substr(static_cast<std::size_t>(decpt));
  }
  return sign + out;
}

// Writes prefix form, so the shape of the tree shows: "(a or b) or c" gives or(or(a,b),c), but "a
// or b or c" gives or(a,b,c). Var nodes must already hold node indices.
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
  // A setting that is not set gives no line, so the dump tells it from one set explicitly to the
  // default.
  const Settings &s = net.settings;
  if (s.steps)
    out += "@steps " + std::to_string(*s.steps) + "\n";
  if (s.scheme)
    out += std::string("@scheme ") + schemeName(*s.scheme) + "\n";
  if (s.noise)
    out += "@noise " + pyFloatRepr(*s.noise) + "\n";
  for (const auto &[name, p] : s.nodeNoise)
    out += "@noise " + name + " " + pyFloatRepr(p) + "\n";
  return out;
}

} // namespace smc::engine
