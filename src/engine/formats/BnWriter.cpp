// The writer of our own .bn model file: the settings that are set, one
// initial value per node in node order, then one rule per node that has
// one, with and/or/not and the parentheses the precedence needs. Noise
// rates are written in the shortest form that reads back to the same
// double.
#include <charconv>
#include <string>

#include "ExprText.h"
#include "Formats.h"

namespace smc::engine::formats {

namespace {

// The .bn reader's limit on nested parentheses and negations.
constexpr int bnMaxDepth = 100;

bool isReserved(const std::string &name) {
  static const char *const words[] = {"and", "or", "not", "True", "False", "Random", "time"};
  for (const char *w : words)
    if (name == w)
      return true;
  return false;
}

std::string number(double q) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, q);
  return std::string(buf, res.ptr);
}

const char *schemeWord(Scheme s) {
  switch (s) {
  case Scheme::Sync:
    return "sync";
  case Scheme::Async:
    return "async";
  case Scheme::Single:
    return "single";
  }
  return "sync";
}

} // namespace

WriteResult writeBn(const Network &net) {
  WriteResult w;
  auto fail = [&](const std::string &element, std::string message) {
    w.text.clear();
    w.error = FormatError{"", 0, element, std::move(message)};
    return w;
  };
  for (const Node &n : net.nodes) {
    if (!isIdentifier(n.name))
      return fail(n.name, "the node name '" + n.name + "' cannot be written to .bn");
    if (isReserved(n.name))
      return fail(n.name, "the node name '" + n.name + "' is a reserved word in .bn");
  }
  const Settings &s = net.settings;
  if (s.steps)
    w.text += "@steps " + std::to_string(*s.steps) + "\n";
  if (s.scheme)
    w.text += std::string("@scheme ") + schemeWord(*s.scheme) + "\n";
  if (s.noise)
    w.text += "@noise " + number(*s.noise) + "\n";
  for (const auto &[name, q] : s.nodeNoise) {
    if (net.indexOf(name) < 0)
      return fail(name, "noise names '" + name + "', which is not a node");
    w.text += "@noise " + name + " " + number(q) + "\n";
  }
  for (const Node &n : net.nodes) {
    const char *value = n.init == Init::True ? "True" : n.init == Init::False ? "False" : "Random";
    w.text += n.name + " = " + value + "\n";
  }
  for (const Node &n : net.nodes) {
    if (!n.rule)
      continue;
    int depth = 0;
    std::string text = exprText(*n.rule, net, bnSpelling, &depth);
    if (depth > bnMaxDepth)
      return fail(n.name, "the rule for '" + n.name + "' is nested deeper than " +
                              std::to_string(bnMaxDepth) + " levels, the limit of .bn");
    w.text += n.name + "* = " + text + "\n";
  }
  return w;
}

} // namespace smc::engine::formats
