// Reading a model file in any format (see Model.h). A .bn file with
// "@model FILE" holds settings only: FILE, relative to that file's folder,
// is read in its own format (and may not name another model), and the
// settings go over its own: @steps and @scheme one by one, any @noise
// replacing all of the model's rates, its initial values and @fix lines
// node by node. An error in FILE is reported on the @model line, followed
// by FILE's own path and line.
#include "Model.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "BnReader.h"
#include "Nearest.h"
#include "ReadFile.h"

namespace smc::cli {

using engine::Network;
using engine::formats::Format;
using engine::formats::FormatError;
using engine::formats::ReadResult;

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\x0b' || c == '\x0c' ||
         c == '\x1c' || c == '\x1d' || c == '\x1e' || c == '\x1f';
}

std::string_view strip(std::string_view s) {
  while (!s.empty() && isBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

bool endsWith(const std::string &s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The path of name as seen from the folder of the file at path, as
// Python's os.path.join(os.path.dirname(path), name) makes it.
std::string beside(const std::string &path, const std::string &name) {
  if (!name.empty() && name[0] == '/')
    return name;
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  if (folder.find_first_not_of('/') != std::string::npos)
    while (folder.back() == '/')
      folder.pop_back();
  if (folder.empty() || folder.back() == '/')
    return folder + name;
  return folder + "/" + name;
}

ReadResult failure(const std::string &path, int line, std::string message) {
  ReadResult r;
  r.error = FormatError{path, line, "", std::move(message)};
  return r;
}

ReadResult readModel(const std::string &path, std::optional<Format> format, bool named,
                     Format *used = nullptr);

// The .bn text of the file at path; named: the file is one that a @model
// names, which may not name another.
ReadResult readBnText(std::string_view text, const std::string &path, bool named) {
  engine::ReadResult bn = engine::readBn(text);
  if (bn.error)
    return failure(path, bn.error->line, bn.error->message);
  ReadResult r;
  if (!bn.modelFile) {
    r.net = std::move(bn.network);
    return r;
  }
  const engine::ModelReference &ref = *bn.modelFile;
  if (named)
    return failure(path, ref.line,
                   "a model named by @model cannot name another: name the model file itself");
  ReadResult model = readModel(beside(path, ref.path), std::nullopt, true);
  if (!model.ok())
    return failure(path, ref.line, model.error->text());
  std::vector<std::pair<int, std::string>> errors;
  for (const auto &[node, line] : ref.noiseLines)
    if (model.net.indexOf(node) < 0)
      errors.emplace_back(line, "noise names '" + node + "', which is not a node");
  for (const auto &[node, line] : ref.fixLines)
    if (model.net.indexOf(node) < 0)
      errors.emplace_back(line, "@fix names '" + node + "', which is not a node");
  for (const auto &[node, line] : ref.initLines)
    if (model.net.indexOf(node) < 0)
      errors.emplace_back(line, "initial value for '" + node + "', which is not a node");
  if (!errors.empty()) {
    auto first = std::min_element(errors.begin(), errors.end());
    return failure(path, first->first, first->second);
  }
  const engine::Settings &over = bn.network.settings;
  engine::Settings &s = model.net.settings;
  if (over.steps)
    s.steps = over.steps;
  if (over.scheme)
    s.scheme = over.scheme;
  if (over.noise || !over.nodeNoise.empty()) {
    s.noise = over.noise;
    s.nodeNoise = over.nodeNoise;
  }
  for (const auto &[node, value] : over.fix)
    s.fix[node] = value;
  // The initial values go on the nodes (what a conversion writes) and stay
  // in the settings (what a run reports).
  for (const auto &[node, value] : over.init) {
    s.init[node] = value;
    model.net.nodes[static_cast<std::size_t>(model.net.indexOf(node))].init = value;
  }
  return model;
}

// Why the file at path cannot be read, or nothing.
std::optional<std::string> readText(const std::string &path, std::string &text) {
  int error = 0;
  switch (readWholeFile(path, text, readLimit, &error)) {
  case ReadStatus::CannotOpen:
  case ReadStatus::CannotRead:
    return std::string("cannot read the model: ") + std::strerror(error);
  case ReadStatus::TooLarge:
    return std::string("cannot read the model: the file is larger than 1 GiB");
  case ReadStatus::Ok:
    break;
  }
  return std::nullopt;
}

ReadResult readModel(const std::string &path, std::optional<Format> format, bool named,
                     Format *used) {
  std::string text;
  if (std::optional<std::string> reason = readText(path, text))
    return failure(path, 0, *reason);
  const Format chosen = format ? *format : modelFormat(path, text);
  if (used != nullptr)
    *used = chosen;
  switch (chosen) {
  case Format::Bn:
    return readBnText(text, path, named);
  case Format::Bnet:
    return engine::formats::readBnet(text, path);
  case Format::BoolNet:
    return engine::formats::readBoolNet(text, path);
  case Format::Sbml:
    return engine::formats::readSbml(text, path);
  }
  return failure(path, 0, "unknown format");
}

} // namespace

Format modelFormat(const std::string &path, std::string_view text) {
  if (endsWith(path, ".bn"))
    return Format::Bn;
  if (endsWith(path, ".bnet"))
    return Format::Bnet;
  if (endsWith(path, ".sbml") || endsWith(path, ".xml"))
    return Format::Sbml;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    line = strip(line.substr(0, line.find('#')));
    if (line.empty())
      continue;
    if (line[0] == '<')
      return Format::Sbml;
    std::string first(strip(line.substr(0, line.find(','))));
    std::transform(first.begin(), first.end(), first.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return first == "targets" ? Format::BoolNet : Format::Bn;
  }
  return Format::Bn;
}

bool readModelFile(const std::string &path, std::string &text, std::string &error) {
  std::optional<std::string> reason = readText(path, text);
  if (reason)
    error = path + ": " + *reason;
  return !reason;
}

std::vector<std::string> modelFiles(const std::string &path, std::string_view text,
                                    Format format) {
  std::vector<std::string> files{path};
  // The whole parse only for a text that may name a model.
  if (format == Format::Bn && text.find("@model") != std::string_view::npos) {
    const engine::ReadResult bn = engine::readBn(text);
    if (!bn.error && bn.modelFile)
      files.push_back(beside(path, bn.modelFile->path));
  }
  return files;
}

ReadResult readBnModel(std::string_view text, const std::string &path) {
  return readBnText(text, path, false);
}

LoadedModel loadModel(const std::string &path, std::optional<Format> format) {
  ReadResult r = readModel(path, format, false);
  LoadedModel m;
  if (r.ok())
    m.network = std::move(r.net);
  else
    m.error = r.error->text();
  return m;
}

const char *const modelHelp =
    "the model file, by its suffix: .bn (rules and @steps/@scheme/@noise settings), .bnet, "
    ".sbml or .xml (SBML-qual); any other name by its first line: '<' begins SBML-qual, "
    "'targets, factors' BoolNet text, anything else .bn";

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
    if (node == "*" && (fix || typed != engine::Init::Random))
      return error = fix ? "'" + item + "': --fix names its nodes one by one"
                         : "'" + item + "': '*' takes only random",
             false;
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
  const bool allRandom = init.erase("*") > 0;
  if (allRandom) {
    starts.clear();
    for (engine::Node &n : net.nodes)
      n.init = engine::Init::Random;
  }
  for (const auto &[node, value] : init)
    starts[node] = value;
  std::map<std::string, bool> fixes = net.settings.fix;
  for (const auto &[node, value] : fix)
    fixes[node] = value == engine::Init::True;
  if (allRandom)
    run.initial.push_back({"*", engine::Init::Random});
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
  ReadResult r = readModel(path, std::nullopt, false, &model.format);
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
