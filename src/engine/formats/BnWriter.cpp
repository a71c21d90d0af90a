// .bn output of the format layer: the engine's one .bn writer
// (src/engine/BnWriter.h), behind the refusals that a network read from
// another format may need: a node name the rule language cannot hold, a
// rate for no node, a rule nested deeper than the .bn reader takes.
#include <string>
#include <unordered_set>

#include "BnReader.h"
#include "BnWriter.h"
#include "ExprText.h"
#include "Formats.h"

namespace smc::engine::formats {

namespace {

bool isReserved(const std::string &name) {
  static const char *const words[] = {"and", "or", "not", "True", "False", "Random", "time"};
  for (const char *w : words)
    if (name == w)
      return true;
  return false;
}

} // namespace

WriteResult writeBn(const Network &net) {
  WriteResult w;
  auto fail = [&](const std::string &element, std::string message) {
    w.error = FormatError{"", 0, element, std::move(message)};
    return w;
  };
  for (const Node &n : net.nodes) {
    if (!isIdentifier(n.name))
      return fail(n.name, "the node name '" + n.name + "' cannot be written to .bn");
    if (isReserved(n.name))
      return fail(n.name, "the node name '" + n.name + "' is a reserved word in .bn");
  }
  // Looked up in a set: a rate for every node of a large network.
  std::unordered_set<std::string> names;
  if (!net.settings.nodeNoise.empty())
    for (const Node &n : net.nodes)
      names.insert(n.name);
  for (const auto &entry : net.settings.nodeNoise)
    if (!names.count(entry.first))
      return fail(entry.first, "noise names '" + entry.first + "', which is not a node");
  for (const Node &n : net.nodes) {
    int depth = 0;
    if (n.rule)
      engine::writeBnExpr(*n.rule, net, &depth);
    if (depth > maxRuleDepth)
      return fail(n.name, tooDeepMessage(n.name, maxRuleDepth, ".bn"));
  }
  w.text = engine::writeBn(net);
  return w;
}

} // namespace smc::engine::formats
