// The table of model formats (see Formats.h): each format's names,
// suffixes, first-line check, reader and writer, and everything derived
// from it: choosing a file's format, reading a model file once, the files
// it reads, and the help texts. The .bn reader follows @model here, along
// a chain of settings files, refusing a loop.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>


#include "BnReader.h"
#include "Formats.h"
#include "ReadFile.h"

namespace smc::engine::formats {

namespace {

// The control characters 0x1c to 0x1f count as blanks too, as they do for Python's str.strip().
// Taking plain chars and comparing them directly keeps the answer independent of the locale.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\x0b' || c == '\x0c' ||
         c == '\x1c' || c == '\x1d' || c == '\x1e' || c == '\x1f';
}

// The result is a view into the caller's characters, so it lives no longer than they do; a text of
// blanks alone gives an empty view.
std::string_view strip(std::string_view s) {
  while (!s.empty() && isBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// The path of name as seen from the folder of the file at path, as
// Python's os.path.join(os.path.dirname(path), name) makes it.
std::string beside(const std::string &path, const std::string &name) {
  if (!name.empty() && name[0] == '/')
    return name;
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  // Trailing slashes go unless the folder is nothing but slashes, which is the root: "a//m.bn"
  // with "x" gives "a/x", "/m.bn" gives "/x", and "m.bn" gives just "x".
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

// The SBML model id: the output file's name without folders and suffix,
// with every character that an SBML id cannot hold replaced by '_'.
std::string modelIdOf(const std::string &path) {
  std::size_t slash = path.rfind('/');
  std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
  // A dot in first place is part of the name, not the start of a suffix. "out/2cell-a.sbml"
  // becomes "2cell-a", then "2cell_a", and "model_2cell_a" because an id cannot begin with a
  // digit.
  std::size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0)
    stem.resize(dot);
  for (char &c : stem)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      c = '_';
  if (stem.empty() || (stem[0] >= '0' && stem[0] <= '9'))
    stem = "model_" + stem;
  return stem;
}

// The files of a chain of @model lines being read, the outermost first.
using Chain = std::vector<std::string>;

// How many settings files a chain may hold before its model.
constexpr std::size_t maxChain = 64;

// Declared ahead because the two readers call each other: readBnText reads the file an @model line
// names through readAt, which comes back to readBnText when that file is .bn too.
ReadResult readAt(const std::string &path, std::optional<Format> format, const Chain &chain,
                  Format *used);

// The file of chain that is the same file as path, or nullptr.
const std::string *readBefore(const Chain &chain, const std::string &path) {
  for (const std::string &earlier : chain) {
    std::error_code failed;
    // Comparing the strings first also settles equal names of files that cannot be examined.
    // equivalent() then catches other spellings and links to the same file; with the error code it
    // returns false on failure instead of throwing.
    if (earlier == path || std::filesystem::equivalent(earlier, path, failed))
      return &earlier;
  }
  return nullptr;
}

// The .bn text of the file at path; chain: the settings files whose
// @model lines led here (empty for the file a command names).
ReadResult readBnText(std::string_view text, const std::string &path, const Chain &chain) {
  engine::ReadResult bn = engine::readBn(text);
  if (bn.error)
    return failure(path, bn.error->line, bn.error->message);
  ReadResult r;
  // Resolved against this file's folder now, because the setting may be merged below into a model
  // from another folder, where the relative name would point elsewhere.
  if (bn.network.settings.initFile)
    bn.network.settings.initFile = beside(path, *bn.network.settings.initFile);
  if (!bn.modelFile) {
    r.net = std::move(bn.network);
    return r;
  }
  const engine::ModelReference &ref = *bn.modelFile;
  const std::string target = beside(path, ref.path);
  // The chain includes this file before the check, so an @model line naming its own file is found
  // as the last entry and gets the "this file" wording.
  Chain longer = chain;
  longer.push_back(path);
  if (const std::string *again = readBefore(longer, target))
    return failure(path, ref.line,
                   "@model names " + target + ", which is " +
                       (again == &longer.back() ? std::string("this file")
                                                : "the file " + *again + " that led here") +
                       ": a loop of @model files");
  // With a limit of 64, the 64th settings file may still name a model, while an @model line in a
  // 65th file is refused. This bounds the recursion even when no file repeats.
  if (longer.size() > maxChain)
    return failure(path, ref.line,
                   "more than " + std::to_string(maxChain) +
                       " settings files in a chain of @model");
  // No format is passed on, so the target's is detected afresh: a .bn settings file can sit on top
  // of a model in another format.
  ReadResult model = readAt(target, std::nullopt, longer, nullptr);
  // The inner error becomes the message of this @model line. Along a chain the positions add up,
  // as in "a.bn:2: b.bn:5: ...", so the reader can follow the way to the failing file.
  if (!model.ok())
    return failure(path, ref.line, model.error->text());
  // Only the model that was read knows which nodes exist, so names in the settings are checked
  // after it. The three lists are gathered together because the error to report is the one on the
  // earliest line, whichever list it came from.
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
    // Pairs compare by line number first, then by message, so the choice is fixed even when two
    // errors share a line.
    auto first = std::min_element(errors.begin(), errors.end());
    return failure(path, first->first, first->second);
  }
  // What this file sets wins over what the model brought. The inner files of a chain were merged
  // before readAt returned, so the outermost file has the last word.
  const engine::Settings &over = bn.network.settings;
  engine::Settings &s = model.net.settings;
  if (over.steps)
    s.steps = over.steps;
  if (over.scheme)
    s.scheme = over.scheme;
  // The general rate and the per-node rates are replaced as a pair: setting either one here drops
  // both of the model's, so no old node rate survives beside a new general one. Fixed nodes,
  // below, are merged one by one instead.
  if (over.noise || !over.nodeNoise.empty()) {
    s.noise = over.noise;
    s.nodeNoise = over.nodeNoise;
  }
  for (const auto &[node, value] : over.fix)
    s.fix[node] = value;
  if (over.initFile)
    s.initFile = over.initFile;
  // The initial values go on the nodes (what a conversion writes) and stay
  // in the settings (what a run reports).
  for (const auto &[node, value] : over.init) {
    s.init[node] = value;
    // indexOf is negative for an unknown name, which must not reach this cast; the initLines check
    // above turns such names away.
    model.net.nodes[static_cast<std::size_t>(model.net.indexOf(node))].init = value;
  }
  return model;
}

ReadResult readBnModel(std::string_view text, const std::string &path) {
  return readBnText(text, path, {});
}

// Reads the file at path and picks its reader, detecting the format when none is given. used is
// set once the text is read, so a caller learns the format even if parsing then fails, but it
// stays untouched when the file cannot be read.
ReadResult readAt(const std::string &path, std::optional<Format> format, const Chain &chain,
                  Format *used) {
  std::string text;
  if (std::optional<FormatError> e = readModelText(path, text)) {
    ReadResult r;
    r.error = std::move(e);
    return r;
  }
  const Format chosen = format ? *format : detectFormat(path, text);
  if (used != nullptr)
    *used = chosen;
  // .bn bypasses its table row because the row's reader takes no chain: readBnModel would start an
  // empty one at each file, and a loop of @model lines would never be noticed.
  if (chosen == Format::Bn)
    return readBnText(text, path, chain);
  return formatRow(chosen).read(text, path);
}

// Needs a line that isn't empty, since it looks at the first character; detectFormat skips blank
// lines before it asks.
bool beginsMarkup(std::string_view line) { return line[0] == '<'; }

// BoolNet's header "targets, factors": a first word 'targets' in any case.
bool beginsTargets(std::string_view line) {
  // Without a comma, find gives npos and substr keeps the whole line, so "targets" alone also
  // matches.
  std::string first(strip(line.substr(0, line.find(','))));
  std::transform(first.begin(), first.end(), first.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return first == "targets";
}

WriteResult writeBnFile(const Network &net, const std::string &) { return writeBn(net); }
WriteResult writeBnetFile(const Network &net, const std::string &) { return writeBnet(net); }
WriteResult writeBoolNetFile(const Network &net, const std::string &) { return writeBoolNet(net); }
// An empty outPath, which write() passes, means there is no file name to make an id from, so
// writeSbml is left to its own default.
WriteResult writeSbmlFile(const Network &net, const std::string &outPath) {
  return outPath.empty() ? writeSbml(net) : writeSbml(net, modelIdOf(outPath));
}

// "a, b, c" with last before the last item.
std::string joined(const std::vector<std::string> &items, const char *last) {
  std::string out;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0)
      out += k + 1 == items.size() ? last : ", ";
    out += items[k];
  }
  return out;
}

// The rows in the order of their names.
std::vector<const FormatRow *> byName() {
  // The pointers refer to the static table's own rows, so they stay valid, and callers can compare
  // them with a row's address.
  std::vector<const FormatRow *> rows;
  for (const FormatRow &row : formatTable())
    rows.push_back(&row);
  std::sort(rows.begin(), rows.end(), [](const FormatRow *a, const FormatRow *b) {
    return std::strcmp(a->name, b->name) < 0;
  });
  return rows;
}

// A row's suffixes as the help texts show them: ".sbml or .xml (SBML-qual)".
std::string suffixText(const FormatRow &row) {
  std::vector<std::string> suffixes;
  for (std::string_view s : row.suffixes)
    suffixes.push_back("." + std::string(s));
  std::string out = joined(suffixes, " or ");
  if (row.title[0] != '.')
    out += std::string(" (") + row.title + ")";
  return out;
}

} // namespace

// The order of the rows matters: the first is what detectFormat and formatRow fall back on and
// what the help texts call "anything else", and first-line checks are tried from the top. A row
// without suffixes is reached only by its first line or by its name.
const std::vector<FormatRow> &formatTable() {
  static const std::vector<FormatRow> table{
      {Format::Bn,
       "bn",
       ".bn",
       {"bn"},
       "rules and @steps/@scheme/@noise settings",
       nullptr,
       nullptr,
       readBnModel,
       writeBnFile,
       true,
       true},
      {Format::Bnet,
       "bnet",
       ".bnet",
       {"bnet"},
       nullptr,
       nullptr,
       nullptr,
       readBnet,
       writeBnetFile,
       false,
       false},
      {Format::Sbml,
       "sbml",
       "SBML-qual",
       {"sbml", "xml"},
       nullptr,
       beginsMarkup,
       "'<' begins SBML-qual",
       readSbml,
       writeSbmlFile,
       false,
       true},
      {Format::BoolNet,
       "boolnet",
       "BoolNet text",
       {},
       nullptr,
       beginsTargets,
       "'targets, factors' BoolNet text",
       readBoolNet,
       writeBoolNetFile,
       false,
       false},
  };
  return table;
}

const FormatRow &formatRow(Format format) {
  for (const FormatRow &row : formatTable())
    if (row.format == format)
      return row;
  return formatTable().front();
}

WriteResult write(const Network &net, Format format) { return formatRow(format).write(net, ""); }

std::vector<std::string> formatNames() {
  std::vector<std::string> names;
  for (const FormatRow *row : byName())
    names.push_back(row->name);
  return names;
}

std::optional<Format> formatFromName(std::string_view name) {
  for (const FormatRow &row : formatTable())
    if (name == row.name)
      return row.format;
  return std::nullopt;
}

std::optional<Format> formatFromSuffix(std::string_view path) {
  // A dot before the last slash belongs to a folder, so "v1.2/model" has no suffix. The comparison
  // is by exact case: "m.SBML" matches no row.
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::nullopt;
  std::string_view suffix = path.substr(dot + 1);
  for (const FormatRow &row : formatTable())
    for (std::string_view s : row.suffixes)
      if (suffix == s)
        return row.format;
  return std::nullopt;
}

const char *formatName(Format format) { return formatRow(format).name; }

// A known suffix settles the format without a look at the text. Otherwise the first line with
// something left after its '#' comment and blanks are cut decides alone. For "m.txt" holding "#
// note", an empty line and "Targets, factors", the first two are skipped and the third gives
// BoolNet.
Format detectFormat(std::string_view path, std::string_view text) {
  if (std::optional<Format> f = formatFromSuffix(path))
    return *f;
  for (std::size_t start = 0; start < text.size();) {
    // On a last line without a newline, find returns npos; min turns that into the text's size, so
    // start moves past the end and the loop stops.
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    line = strip(line.substr(0, line.find('#')));
    if (line.empty())
      continue;
    for (const FormatRow &row : formatTable())
      if (row.firstLine && row.firstLine(line))
        return row.format;
    // Later lines are not tried: a first line that no row recognises means the table's first
    // format.
    break;
  }
  return formatTable().front().format;
}

std::string modelFileHelp() {
  std::vector<std::string> suffixes, firstLines;
  for (const FormatRow &row : formatTable()) {
    // A format without suffixes is left out of this list and shows up only among the first-line
    // checks.
    if (!row.suffixes.empty())
      suffixes.push_back(suffixText(row) +
                         (row.readNote ? std::string(" (") + row.readNote + ")" : ""));
    if (row.firstLine)
      firstLines.push_back(row.firstLineHelp);
  }
  firstLines.push_back(std::string("anything else ") + formatTable().front().title);
  return "the model file, by its suffix: " + joined(suffixes, ", ") +
         "; any other name by its first line: " + joined(firstLines, ", ");
}

std::string outputFileHelp() {
  std::vector<std::string> suffixes;
  std::string without;
  for (const FormatRow &row : formatTable()) {
    if (!row.suffixes.empty())
      suffixes.push_back(suffixText(row));
    else
      without += std::string("; ") + row.title + " needs --to " + row.name;
  }
  return joined(suffixes, ", ") + without;
}

std::string formatTitles() {
  std::vector<std::string> titles;
  for (const FormatRow *row : byName())
    titles.push_back(row->title);
  return joined(titles, " and ");
}

std::string programModelHelp() {
  std::vector<std::string> others;
  for (const FormatRow *row : byName())
    if (row != &formatTable().front())
      others.push_back(row->title);
  return std::string("A model is a ") + formatTable().front().title +
         " file (rules, initial values, @steps/@scheme/@noise settings),\na " +
         joined(others, " or ") + " file.";
}

std::string unknownSuffixMessage() {
  return "cannot tell the format from the name: name it with " + joined(formatNames(), " or ");
}

// Fills text and returns nothing on success. The size in the TooLarge message is written out by
// hand, so it has to be changed together with readLimit.
std::optional<FormatError> readModelText(const std::string &path, std::string &text) {
  int error = 0;
  switch (readWholeFile(path, text, readLimit, &error)) {
  case ReadStatus::CannotOpen:
  case ReadStatus::CannotRead:
    return FormatError{path, 0, "", std::string("cannot read the model: ") + std::strerror(error)};
  case ReadStatus::TooLarge:
    return FormatError{path, 0, "", "cannot read the model: the file is larger than 1 GiB"};
  case ReadStatus::Ok:
    break;
  }
  return std::nullopt;
}

// The text is already in hand, and path serves for messages and for resolving relative names; for
// .bn, the files that @model lines name are still read from disk.
ReadResult readModel(std::string_view text, const std::string &path, Format format) {
  return formatRow(format).read(text, path);
}

ReadResult readModelFile(const std::string &path, std::optional<Format> format, Format *used) {
  return readAt(path, format, {}, used);
}

std::vector<std::string> modelInputs(const std::string &path, std::string_view text,
                                     Format format) {
  // The result holds path first, then the @model targets in the order they are followed, then the
  // start files. Problems only end the walk, without an error; reporting them is left to the
  // actual read.
  std::vector<std::string> files{path}, starts;
  // Along the chain of @model lines, as far as it reads: the whole parse
  // only for a text that may name a model or a start file.
  std::string next;
  while (format == Format::Bn && files.size() <= maxChain &&
         (text.find("@model") != std::string_view::npos ||
          text.find("@init-file") != std::string_view::npos)) {
    const engine::ReadResult bn = engine::readBn(text);
    if (bn.error)
      break;
    if (bn.network.settings.initFile)
      starts.push_back(beside(files.back(), *bn.network.settings.initFile));
    if (!bn.modelFile)
      break;
    const std::string target = beside(files.back(), bn.modelFile->path);
    // Looked up before target is added, or it would always find itself. A target that closes a
    // loop or cannot be read is still listed, but not followed.
    const bool loops = readBefore(files, target) != nullptr;
    files.push_back(target);
    if (loops || readModelText(target, next))
      break;
    // From the second file on, text is a view of next, and readModelText overwrites next. Nothing
    // may use text between that call and this assignment.
    text = next;
    format = detectFormat(target, text);
  }
  files.insert(files.end(), starts.begin(), starts.end());
  return files;
}

} // namespace smc::engine::formats
