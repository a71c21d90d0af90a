// Reading a model file in any format (see Model.h): the format layer's
// readModelFile, which chooses the format from its table and follows a .bn
// file's @model (Formats.h); the overrides and conditions on top.
#include "Model.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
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
// Must stay above modelHelp, which points into this string: statics of one source file are
// initialised in the order they are defined. Until that has happened modelHelp is null, so the
// static initialiser of another source file must not rely on it.
const std::string modelHelpText = engine::formats::modelFileHelp();
}
const char *const modelHelp = modelHelpText.c_str();

// Walks the text comma by comma and appends to out, so the conditions of several options can
// gather in one list. On an error the items before the bad one have already been appended.
bool parseConditions(const std::string &text, bool fix, std::vector<Condition> &out,
                     std::string &error) {
  std::size_t start = 0;
  while (true) {
    // The min turns "no further comma" into the end of the text, which is also the test that ends
    // the loop below.
    std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    const std::size_t eq = item.find('=');
    const std::string node = eq == std::string::npos ? "" : item.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    // Catches an item without '=', one that starts with '=', and an empty one. An empty text and a
    // trailing comma, as in "A=1,", are therefore refused too.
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

// The carriage return counts as blank so that files with CRLF line ends read like the others:
// lines are split at '\n' alone.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trimmed(const std::string &s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b]))
    ++b;
  while (e > b && isBlank(s[e - 1]))
    --e;
  return s.substr(b, e - b);
}

// Gives one cell more than the line has commas, so "1,0," is three cells, the last one empty.
// There is no quoting: a comma separates wherever it stands.
std::vector<std::string> cells(const std::string &line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = std::min(line.find(',', start), line.size());
    out.push_back(trimmed(line.substr(start, comma - start)));
    if (comma == line.size())
      return out;
    start = comma + 1;
  }
}

// A weight: [digits][.]digits[(e|E)[+|-]digits], finite; the nearest double.
bool parseWeight(const std::string &text, double &w) {
  auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  std::size_t i = 0;
  while (digit(i))
    ++i;
  // Digits before the point may be missing when some follow it: ".5" passes, while "5." and a lone
  // "." fail. No sign is accepted in front, so a weight cannot be negative.
  const std::size_t whole = i;
  if (i < text.size() && text[i] == '.') {
    const std::size_t from = ++i;
    while (digit(i))
      ++i;
    if (i == from)
      return false;
  } else if (whole == 0) {
    return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      ++i;
    const std::size_t from = i;
    while (digit(i))
      ++i;
    if (i == from)
      return false;
  }
  if (i != text.size())
    return false;
  // The scan above has already ruled out the other spellings strtod takes, such as "inf", "nan",
  // hexadecimal and leading space. What is left to refuse is overflow: "1e999" has the right form
  // but becomes infinity.
  w = std::strtod(text.c_str(), nullptr);
  return std::isfinite(w);
}

} // namespace

bool readStartFile(const std::string &path, const Network &net, StartFile &out,
                   std::string &error) {
  std::string text;
  int why = 0;
  switch (readWholeFile(path, text, readLimit, &why)) {
  case ReadStatus::Ok:
    break;
  case ReadStatus::TooLarge:
    return error = path + ": cannot read the start states: larger than 1 GiB", false;
  case ReadStatus::CannotOpen:
  case ReadStatus::CannotRead:
    return error = path + ": cannot read the start states: " + std::strerror(why), false;
  }
  auto at = [&](int line, const std::string &message) {
    error = path + ":" + std::to_string(line) + ": " + message;
    return false;
  };
  // Cleared only once the file has been read, so a file that cannot be read leaves out as it was,
  // while a later error leaves it partly filled.
  out = StartFile();
  std::vector<std::string> names;
  for (const engine::Node &n : net.nodes)
    names.push_back(n.name);
  int weightColumn = -1;
  // Zero means that the header is still to come. A line that is not blank has at least one cell,
  // so the first such line sets it for good; the weight column is counted in.
  std::size_t width = 0;
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // Counted before blank lines are skipped, so that messages and out.lines give the line as an
    // editor shows it.
    ++number;
    if (trimmed(line).empty())
      continue;
    const std::vector<std::string> row = cells(line);
    if (width == 0) {
      width = row.size();
      for (std::size_t c = 0; c < row.size(); ++c) {
        const std::string &name = row[c];
        // Tested before the node names, so a column with this heading is the weights even if the
        // model has a node of that name.
        if (name == "weight") {
          if (weightColumn >= 0)
            return at(number, "a second 'weight' column");
          weightColumn = static_cast<int>(c);
          continue;
        }
        const int index = net.indexOf(name);
        if (index < 0) {
          std::string message = "'" + name + "' in the header is not a node of the model";
          const std::string near = nearestName(name, names);
          if (!near.empty())
            message += " (did you mean '" + near + "'?)";
          return at(number, message);
        }
        for (int seen : out.table.nodes)
          if (seen == index)
            return at(number, "'" + name + "' is a column twice");
        out.table.nodes.push_back(index);
      }
      if (out.table.nodes.empty())
        return at(number, "the header names no node");
      continue;
    }
    if (row.size() != width)
      return at(number, "expected " + std::to_string(width) +
                            " values, as in the header, but found " + std::to_string(row.size()));
    // The weight cell is kept apart, so values[k] belongs to table.nodes[k] wherever that column
    // stands. Under the header "A,weight,B" the row "1,0.5,0" gives the values 1, 0 and the weight
    // 0.5.
    std::vector<std::uint8_t> values;
    double weight = 1;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (static_cast<int>(c) == weightColumn) {
        if (!parseWeight(row[c], weight))
          return at(number, "'" + row[c] + "': a weight is a number of at least 0");
      } else if (row[c] == "0" || row[c] == "1") {
        values.push_back(row[c] == "1" ? 1 : 0);
      } else {
        return at(number, "'" + row[c] + "': a start value is 0 or 1");
      }
    }
    // The three lists grow together: entry k of rows, weights and lines describes the same start
    // state.
    out.table.rows.push_back(std::move(values));
    out.table.weights.push_back(weight);
    out.lines.push_back(number);
  }
  if (width == 0)
    return error = path + ": the file holds no header of node names", false;
  if (out.table.rows.empty())
    return at(number, "the file holds no start state below its header");
  double total = 0;
  for (double w : out.table.weights)
    total += w;
  // Single rows may weigh 0 as long as the sum is positive. Each weight is finite, yet the sum may
  // not be: two rows of 1e308 already overflow to infinity.
  if (!(total > 0) || !std::isfinite(total))
    return at(out.lines.front(),
              total > 0 ? "the weights add up to more than a double holds" : "every weight is 0");
  return true;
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
    // emplace keeps the value already there, so a repeat is harmless and a contradiction is
    // caught: "A=1,A=1" passes, "A=1,A=0" does not. The same holds for '*'.
    auto [it, fresh] = out.emplace(node, value);
    if (!fresh && it->second != value) {
      error = std::string(option) + " gives '" + node + "' two values, " + shownValue(it->second) +
              " and " + shownValue(value);
      return false;
    }
  }
  return true;
}

} // namespace

// Gathers the starts and the fixes in maps by node name, lower layers first so that later ones
// overwrite them, then puts them on the nodes in one pass. It appends to run.fixed and
// run.initial, so both should be empty on entry. After a failure net may already be changed.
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
    // Taken out so that the loops below meet only real node names. Clearing starts then drops the
    // settings' initial values, which '*' outranks.
    init.erase(every);
    starts.clear();
    for (engine::Node &n : net.nodes)
      n.init = *all;
  }
  // The command line's file, else the settings' (which '*' replaces).
  const std::optional<std::string> startFile =
      o.initFile ? o.initFile : all ? std::nullopt : net.settings.initFile;
  if (startFile) {
    StartFile file;
    if (!readStartFile(*startFile, net, file, error))
      return false;
    engine::StartTable &t = file.table;
    if (t.rows.size() > 1 && o.oneStart)
      return error = "--init-file: " + *startFile + " holds " + std::to_string(t.rows.size()) +
                     " start states; this command takes one",
             false;
    // A single row needs no drawing, so it becomes ordinary initial values. These overwrite the
    // settings' values, can still be overwritten by --init below, and are listed in run.initial.
    if (t.rows.size() == 1) {
      for (std::size_t c = 0; c < t.nodes.size(); ++c)
        starts[net.nodes[static_cast<std::size_t>(t.nodes[c])].name] =
            t.rows[0][c] ? engine::Init::True : engine::Init::False;
    } else {
      // The nodes that --init names leave the table; the others start at
      // the row drawn and draw no bit of their own.
      engine::StartTable kept;
      kept.weights = t.weights;
      kept.rows.resize(t.rows.size());
      for (std::size_t c = 0; c < t.nodes.size(); ++c) {
        engine::Node &n = net.nodes[static_cast<std::size_t>(t.nodes[c])];
        if (init.count(n.name))
          continue;
        // Without this, a settings file's value for the node would be put back by the last loop
        // and reported as its start, although the table decides it.
        starts.erase(n.name);
        n.init = engine::Init::False;
        kept.nodes.push_back(t.nodes[c]);
        for (std::size_t k = 0; k < t.rows.size(); ++k)
          kept.rows[k].push_back(t.rows[k][c]);
      }
      // When --init names every column nothing is left to draw, and the starts set below are
      // enough.
      if (!kept.nodes.empty())
        net.starts = std::move(kept);
    }
  }
  // Applied after the start file so that a node named by --init wins over it. With A=0 in a
  // one-row file and --init A=1, A starts at 1.
  for (const auto &[node, value] : init)
    starts[node] = value;
  std::map<std::string, bool> fixes = net.settings.fix;
  for (const auto &[node, value] : fix)
    fixes[node] = value == engine::Init::True;
  if (all)
    run.initial.push_back({"*", *all});
  // Goes through the nodes, not the maps, so that both lists come out in the model's node order
  // and not by name. A node with both a start and a fix is listed as fixed only.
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

bool readModelOnce(const std::string &path, ReadModel &model, std::string &error) {
  std::string text;
  if (!readModelFile(path, text, error))
    return false;
  // The format, the list of inputs and the parse all work from the one text read above, so they
  // cannot disagree about what the file at path held.
  model.format = modelFormat(path, text);
  // Filled in before parsing, so the caller has the list even when the parse fails.
  model.inputs = modelFiles(path, text, model.format);
  ReadResult r = engine::formats::readModel(text, path, model.format);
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
  // Handed over before ok is tested, so that a caller can see the format and the files of a model
  // that did not parse. If the file could not be read at all, these are the default format and an
  // empty list.
  run.format = read.format;
  run.inputs = std::move(read.inputs);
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
  // Read before net is moved from on the next line. The override comes first, then the model's own
  // setting, then 0.
  run.noise = over.noise ? *over.noise : net.settings.noise.value_or(0.0);
  run.network = std::move(net);
  return true;
}

} // namespace

bool loadRun(const ModelOptions &o, ModelRun &run, std::string &error) {
  engine::Network net;
  // The settings are resolved only after the conditions have been applied without error; settle
  // then moves net into run.
  return loadConditioned(o, net, run, error) && settle(o, std::move(net), run, error);
}

bool runOf(const ReadModel &model, const ModelOptions &o, ModelRun &run, std::string &error) {
  run.format = model.format;
  run.inputs = model.inputs;
  // A copy, because the conditions rewrite starts and rules: model stays as read and can serve the
  // next variant. Each variant needs a fresh run, since conditions are appended to its lists.
  engine::Network net = model.network;
  return applyConditions(o, net, run, error) && settle(o, std::move(net), run, error);
}

} // namespace smc::cli
