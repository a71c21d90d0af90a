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

#include "BnReader.h"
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

bool parseConditions(const std::string &text, bool fix, std::vector<Condition> &out,
                     std::string &error) {
  std::size_t start = 0;
  while (true) {
    std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    const std::size_t eq = item.find('=');
    const std::string node = eq == std::string::npos ? "" : item.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    if (node.empty())
      return error = "expected NODE=VALUE but found '" + item + "'", false;
    engine::Init typed;
    if (value == "0" || (!fix && value == "False"))
      typed = engine::Init::False;
    else if (value == "1" || (!fix && value == "True"))
      typed = engine::Init::True;
    else if (!fix && (value == "random" || value == "Random"))
      typed = engine::Init::Random;
    else if (fix)
      return error = "'" + item + "': a node is fixed at 0 or 1", false;
    else
      return error = "'" + item + "': an initial value is 0, 1 or random (or False, True, Random)",
             false;
    if (node == "*" && fix)
      return error = "'" + item + "': --fix names its nodes one by one", false;
    out.push_back({node, typed});
    if (comma == text.size())
      return true;
    start = comma + 1;
  }
}

const char *shownValue(engine::Init v) {
  return v == engine::Init::True ? "1" : v == engine::Init::False ? "0" : "random";
}

namespace {

// The command line's conditions of one option, each node once: false,
// with the error line, for a node given two values or one that is no node
// of net.
bool collect(const char *option, const std::vector<Condition> &conditions, const Network &net,
             const std::string &path, std::map<std::string, engine::Init> &out,
             std::string &error) {
  std::vector<std::string> names;
  for (const engine::Node &n : net.nodes)
    names.push_back(n.name);
  for (const auto &[node, value] : conditions) {
    if (node != "*" && net.indexOf(node) < 0) {
      error = std::string(option) + " names '" + node + "', which is not a node of " + path;
      const std::string near = nearestName(node, names);
      if (!near.empty())
        error += " (did you mean '" + near + "'?)";
      return false;
    }
    auto [it, fresh] = out.emplace(node, value);
    if (!fresh && it->second != value) {
      error = std::string(option) + " gives '" + node + "' two values, " + shownValue(it->second) +
              " and " + shownValue(value);
      return false;
    }
  }
  return true;
}

// Puts the conditions of the file's settings and of the command line on
// the network and records those that applied in run.
bool applyConditions(const ModelOptions &o, Network &net, ModelRun &run, std::string &error) {
  std::map<std::string, engine::Init> init, fix;
  if (!collect("--init", o.init, net, o.path, init, error) ||
      !collect("--fix", o.fix, net, o.path, fix, error))
    return false;
  std::map<std::string, engine::Init> starts = net.settings.init;
  auto every = init.find("*");
  const std::optional<engine::Init> all =
      every == init.end() ? std::nullopt : std::optional<engine::Init>(every->second);
  if (all) {
    init.erase(every);
    starts.clear();
    for (engine::Node &n : net.nodes)
      n.init = *all;
  }
  for (const auto &[node, value] : init)
    starts[node] = value;
  std::map<std::string, bool> fixes = net.settings.fix;
  for (const auto &[node, value] : fix)
    fixes[node] = value == engine::Init::True;
  if (all)
    run.initial.push_back({"*", *all});
  for (engine::Node &n : net.nodes) {
    auto start = starts.find(n.name);
    if (start != starts.end())
      n.init = start->second;
    auto fixed = fixes.find(n.name);
    if (fixed != fixes.end()) {
      n.fixed = fixed->second;
      n.rule = engine::Expr::constant(fixed->second);
      n.held = true;
      run.fixed.push_back({n.name, fixed->second ? engine::Init::True : engine::Init::False});
    } else if (start != starts.end()) {
      run.initial.push_back({n.name, start->second});
    }
  }
  return true;
}

} // namespace

bool readModelOnce(const std::string &path, ReadModel &model, std::string &error) {
  ReadResult r = readModel(path, std::nullopt, &model.format);
  if (!r.ok()) {
    error = r.error->text();
    return false;
  }
  model.network = std::move(r.net);
  return true;
}

bool loadConditioned(const ModelOptions &o, engine::Network &net, ModelRun &run,
                     std::string &error) {
  ReadModel read;
  const bool ok = readModelOnce(o.path, read, error);
  run.format = read.format;
  if (!ok)
    return false;
  net = std::move(read.network);
  return applyConditions(o, net, run, error);
}

namespace {

// The run settings of net, its conditions applied, under the overrides.
bool settle(const ModelOptions &o, engine::Network &&net, ModelRun &run, std::string &error) {
  engine::Overrides over;
  over.steps = o.steps;
  over.scheme = o.scheme;
  over.noise = o.noise;
  std::string why;
  if (!engine::resolveSettings(net, over, run.settings, why)) {
    // On smc's command line the horizon can also be given as an option
    // (the only way for a format that carries no settings).
    if (why == engine::noHorizonMessage)
      why += " or give --steps N";
    error = o.path + ": " + why;
    return false;
  }
  run.noise = over.noise ? *over.noise : net.settings.noise.value_or(0.0);
  run.network = std::move(net);
  return true;
}

} // namespace

bool loadRun(const ModelOptions &o, ModelRun &run, std::string &error) {
  engine::Network net;
  return loadConditioned(o, net, run, error) && settle(o, std::move(net), run, error);
}

bool runOf(const ReadModel &model, const ModelOptions &o, ModelRun &run, std::string &error) {
  run.format = model.format;
  engine::Network net = model.network;
  return applyConditions(o, net, run, error) && settle(o, std::move(net), run, error);
}

} // namespace smc::cli
