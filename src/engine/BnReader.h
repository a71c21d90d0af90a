// BnReader: reads a model file (.bn): the rule language of the bundled
// simulator plus the setting lines (@steps, @scheme, @noise), into a
// Network. The reader prints nothing: a text gives the network, or the
// error on its earliest line as (line, message), with the messages and the
// choice of error of the Python reader (sim/boolsim), which reads the same
// files. Line 0 stands for an error of no single line.
//
// A setting line "@model FILE" makes the file a settings-only file for the
// model in FILE (any format, relative to the file's folder): such a file
// holds no rules, its initial values (Settings::init) and fixes go over the
// named model's own, and its per-node rates, initial values and fixes are
// checked by whoever reads the named model (see ReadResult::modelFile).
// "@fix NODE 0|1" fixes a node (Settings::fix; Node::fixed once applied).
//
// The text must be UTF-8: a byte that starts no character makes the whole
// file the error "the file is not UTF-8 text" on that byte's line, whatever
// else the file holds, as the Python reader decodes a file before reading
// it. Only comments may hold characters beyond ASCII anyway.
#ifndef SMC_ENGINE_BNREADER_H
#define SMC_ENGINE_BNREADER_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Network.h"

namespace smc::engine {

struct Diagnostic {
  int line = 0;
  std::string message;
};

// A settings-only file that names the model it runs ("@model FILE"):
// path as written, the line of @model, and the line of every per-node
// @noise, whose node the loader checks once it has read the named model.
struct ModelReference {
  std::string path;
  int line = 0;
  std::map<std::string, int> noiseLines;
  std::map<std::string, int> fixLines, initLines;
};

struct ReadResult {
  Network network;                  // meaningful only without error
  std::optional<Diagnostic> error;
  // Set for a file with @model: the network then has the file's settings
  // and no nodes; whoever reads files (smc's loadModel) reads the named
  // model and puts these settings over its own.
  std::optional<ModelReference> modelFile;
};

// Nesting of parentheses and 'not' that a rule may have.
constexpr int maxRuleDepth = 100;
// The largest horizon a file may set.
constexpr std::uint64_t maxSteps = 9223372036854775807ull;

ReadResult readBn(std::string_view text);

// The value syntax of the settings, shared with the command line's
// overrides. Each returns false for a text that is no such value.
//   steps: ASCII digits only, at most maxSteps;
//   scheme: sync, async or single;
//   probability: [digits][.]digits[(e|E)[+|-]digits], 0 to 1, read as the
//   nearest double (as Python's float() reads it).
bool parseSteps(std::string_view text, std::uint64_t &steps);
bool parseScheme(std::string_view text, Scheme &scheme);
bool parseProbability(std::string_view text, double &p);
const char *schemeName(Scheme scheme);
// Every scheme's name, in order ("sync", "async", "single"), and the same
// as a choice in words ("sync, async or single"), for options and
// messages.
std::vector<std::string> schemeNames();
std::string schemeChoices();

} // namespace smc::engine

#endif
