// Reading a model file in any format (see Model.h): the format layer's
// readModelFile, which chooses the format from its table and follows a .bn
// file's @model (Formats.h); the overrides and conditions on top.
#include "Model.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "BnReader.h"
#include "CommandLine.h"
#include "Nearest.h"

namespace smc::cli {

using engine::Network;
using engine::formats::Format;
using engine::formats::FormatError;
using engine::formats::ReadResult;

namespace {

ReadResult readModel(const std::string &path, std::optional<Format> format,
                     Format *used = nullptr) {
  return engine::formats::readModelFile(path, format, used);
}

} // namespace

Format modelFormat(const std::string &path, std::string_view text) {
  return engine::formats::detectFormat(path, text);
}

bool readModelFile(const std::string &path, std::string &text, std::string &error) {
  std::optional<FormatError> failed = engine::formats::readModelText(path, text);
  if (failed)
    error = failed->text();
  return !failed;
}

std::vector<std::string> modelFiles(const std::string &path, std::string_view text, Format format) {
  return engine::formats::modelInputs(path, text, format);
}

LoadedModel loadModel(const std::string &path, std::optional<Format> format) {
  ReadResult r = readModel(path, format);
  LoadedModel m;
  if (r.ok())
    m.network = std::move(r.net);
  else
    m.error = r.error->text();
  return m;
}

namespace {
const std::string modelHelpText = engine::formats::modelFileHelp();
}
const char *const modelHelp = modelHelpText.c_str();

void addModelArgument(CLI::App &cmd, ModelOptions &o) {
  cmd.add_option("MODEL", o.path, modelHelp)->type_name("FILE")->required();
}

// The checks (transform, check) run before the callbacks, which so see
// only texts that parseScheme and parseProbability take.
void addOverrides(CLI::App &cmd, ModelOptions &o, const std::string &stepsHelp) {
  cmd.add_option_function<std::uint64_t>(
         "--steps", [&o](const std::uint64_t &v) { o.steps = v; },
         stepsHelp + " (default: the model's @steps; a model without it needs --steps)")
      ->transform(decimal())
      ->check(range(0, engine::maxSteps, "2^63-1"));
  cmd.add_option_function<std::string>(
         "--scheme",
         [&o](const std::string &v) {
           engine::Scheme scheme;
           if (engine::parseScheme(v, scheme))
             o.scheme = scheme;
         },
         "update scheme (default: the model's @scheme, else sync)")
      ->check(CLI::IsMember(engine::schemeNames()));
  cmd.add_option_function<std::string>(
         "--noise",
         [&o](const std::string &v) {
           double p;
           if (engine::parseProbability(v, p))
             o.noise = p;
         },
         "flip probability of every node per step, replacing every @noise of the model "
         "(default: the model's @noise settings, else 0)")
      ->type_name("FLOAT")
      ->check(probability());
  addConditions(cmd, o);
}

void addConditions(CLI::App &cmd, ModelOptions &o) {
  auto conditions = [](bool fix) {
    return CLI::Validator(
        [fix](std::string &text) {
          std::vector<std::pair<std::string, std::string>> pairs;
          std::string error;
          return parseConditions(text, fix, pairs, error) ? std::string() : error;
        },
        "");
  };
  cmd.add_option("--init", o.init,
                 "initial values over the model's own: NODE=VALUE[,NODE=VALUE...] with VALUE 0, "
                 "1 or random (also False, True, Random), '*=random' for every node; repeatable")
      ->type_name("NODE=VALUE,...")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(conditions(false));
  cmd.add_option("--fix", o.fix,
                 "fix nodes: NODE=0 (a knock-out) or NODE=1 (an over-expression)[,...]: the node "
                 "starts there, its rule is that constant and noise never flips it; wins over "
                 "--init, --noise and the model's settings; repeatable")
      ->type_name("NODE=0|1,...")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(conditions(true));
}

bool parseConditions(const std::string &text, bool fix,
                     std::vector<std::pair<std::string, std::string>> &out, std::string &error) {
  std::size_t start = 0;
  while (true) {
    std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    const std::size_t eq = item.find('=');
    const std::string node = eq == std::string::npos ? "" : item.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    if (node.empty())
      return error = "expected NODE=VALUE but found '" + item + "'", false;
    std::string shown;
    if (value == "0" || (!fix && value == "False"))
      shown = "0";
    else if (value == "1" || (!fix && value == "True"))
      shown = "1";
    else if (!fix && (value == "random" || value == "Random"))
      shown = "random";
    else if (fix)
      return error = "'" + item + "': a node is fixed at 0 or 1", false;
    else
      return error = "'" + item + "': an initial value is 0, 1 or random (or False, True, Random)",
             false;
    if (node == "*" && (fix || shown != "random"))
      return error = fix ? "'" + item + "': --fix names its nodes one by one"
                         : "'" + item + "': '*' takes only random",
             false;
    out.emplace_back(node, shown);
    if (comma == text.size())
      return true;
    start = comma + 1;
  }
}

namespace {

// The command line's pairs of one option, each node once: false, with the
// error line, for a node given two values or one that is no node of net.
bool collect(const char *option, const std::vector<std::string> &texts, const Network &net,
             const std::string &path, std::map<std::string, std::string> &out, std::string &error) {
  std::vector<std::string> names;
  for (const engine::Node &n : net.nodes)
    names.push_back(n.name);
  for (const std::string &text : texts) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!parseConditions(text, std::string(option) == "--fix", pairs, error)) {
      error = std::string(option) + ": " + error;
      return false;
    }
    for (const auto &[node, value] : pairs) {
      if (node != "*" && net.indexOf(node) < 0) {
        error = std::string(option) + " names '" + node + "', which is not a node of " + path;
        const std::string near = nearestName(node, names);
        if (!near.empty())
          error += " (did you mean '" + near + "'?)";
        return false;
      }
      auto [it, fresh] = out.emplace(node, value);
      if (!fresh && it->second != value) {
        error = std::string(option) + " gives '" + node + "' two values, " + it->second + " and " +
                value;
        return false;
      }
    }
  }
  return true;
}

engine::Init initOf(const std::string &shown) {
  return shown == "1"   ? engine::Init::True
         : shown == "0" ? engine::Init::False
                        : engine::Init::Random;
}

const char *shownInit(engine::Init v) {
  return v == engine::Init::True ? "1" : v == engine::Init::False ? "0" : "random";
}

// Puts the conditions of the file's settings and of the command line on
// the network and records those that applied in run.
bool applyConditions(const ModelOptions &o, Network &net, ModelRun &run, std::string &error) {
  std::map<std::string, std::string> init, fix;
  if (!collect("--init", o.init, net, o.path, init, error) ||
      !collect("--fix", o.fix, net, o.path, fix, error))
    return false;
  std::map<std::string, engine::Init> starts = net.settings.init;
  const bool allRandom = init.erase("*") > 0;
  if (allRandom) {
    starts.clear();
    for (engine::Node &n : net.nodes)
      n.init = engine::Init::Random;
  }
  for (const auto &[node, value] : init)
    starts[node] = initOf(value);
  std::map<std::string, bool> fixes = net.settings.fix;
  for (const auto &[node, value] : fix)
    fixes[node] = value == "1";
  if (allRandom)
    run.initial.emplace_back("*", "random");
  for (engine::Node &n : net.nodes) {
    auto start = starts.find(n.name);
    if (start != starts.end())
      n.init = start->second;
    auto fixed = fixes.find(n.name);
    if (fixed != fixes.end()) {
      n.fixed = fixed->second;
      n.rule = engine::Expr::constant(fixed->second);
      n.held = true;
      run.fixed.emplace_back(n.name, fixed->second ? "1" : "0");
    } else if (start != starts.end()) {
      run.initial.emplace_back(n.name, shownInit(start->second));
    }
  }
  return true;
}

} // namespace

bool loadConditioned(const ModelOptions &o, engine::Network &net, ModelRun &run,
                     std::string &error) {
  ReadResult r = readModel(o.path, std::nullopt, &run.format);
  if (!r.ok()) {
    error = r.error->text();
    return false;
  }
  net = std::move(r.net);
  return applyConditions(o, net, run, error);
}

bool loadRun(const ModelOptions &o, ModelRun &run, std::string &error) {
  LoadedModel read;
  if (!loadConditioned(o, read.network, run, error))
    return false;
  engine::Overrides over;
  over.steps = o.steps;
  over.scheme = o.scheme;
  over.noise = o.noise;
  std::string why;
  if (!engine::resolveSettings(read.network, over, run.settings, why)) {
    // On smc's command line the horizon can also be given as an option
    // (the only way for a format that carries no settings).
    if (why == engine::noHorizonMessage)
      why += " or give --steps N";
    error = o.path + ": " + why;
    return false;
  }
  run.noise = over.noise ? *over.noise : read.network.settings.noise.value_or(0.0);
  run.network = std::move(read.network);
  return true;
}

} // namespace smc::cli
