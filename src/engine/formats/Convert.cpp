// Format names and suffixes, reading and writing files in any format, and
// the conversion between two files.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Formats.h"

namespace smc::engine::formats {

std::string FormatError::text() const {
  std::string out = path;
  if (line > 0)
    out += ":" + std::to_string(line);
  return out + ": " + message;
}

std::optional<Format> formatFromName(std::string_view name) {
  if (name == "bn")
    return Format::Bn;
  if (name == "bnet")
    return Format::Bnet;
  if (name == "boolnet")
    return Format::BoolNet;
  if (name == "sbml")
    return Format::Sbml;
  return std::nullopt;
}

std::optional<Format> formatFromSuffix(std::string_view path) {
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: in "runs.v2/model" the dot is at 4 and the
  // slash at 7, so there is no suffix. The comparisons below are case-sensitive: "net.BN" is not
  // recognised.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::nullopt;
  std::string_view suffix = path.substr(dot + 1);
  if (suffix == "bn")
    return Format::Bn;
  if (suffix == "bnet")
    return Format::Bnet;
  if (suffix == "sbml" || suffix == "xml")
    return Format::Sbml;
  return std::nullopt;
}

const char *formatName(Format format) {
  switch (format) {
  case Format::Bn:
    return "bn";
  case Format::Bnet:
    return "bnet";
  case Format::BoolNet:
    return "boolnet";
  case Format::Sbml:
    return "sbml";
  }
  return "bn";
}

ReadResult readFile(const std::string &path, Format format, const BnReader &bn) {
  ReadResult r;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    r.error = FormatError{path, 0, "", std::string("cannot open: ") + std::strerror(errno)};
    return r;
  }
  std::ostringstream text;
  // An empty file inserts no character, which sets failbit on text but leaves in alone, so the
  // reader is still called, with empty text.
  text << in.rdbuf();
  if (in.bad()) {
    r.error = FormatError{path, 0, "", "cannot read the file"};
    return r;
  }
  switch (format) {
  case Format::Bn:
    // Calling an empty std::function would throw std::bad_function_call, so a missing reader is
    // turned into an ordinary error first.
    if (!bn) {
      r.error = FormatError{path, 0, "", "no .bn reader is available here"};
      return r;
    }
    // The string from str() is a temporary that lives only until this call ends, so a reader must
    // copy whatever it keeps from the view.
    return bn(text.str(), path);
  case Format::Bnet:
    return readBnet(text.str(), path);
  case Format::BoolNet:
    return readBoolNet(text.str(), path);
  case Format::Sbml:
    return readSbml(text.str(), path);
  }
  return r;
}

WriteResult write(const Network &net, Format format) {
  switch (format) {
  case Format::Bn:
    return writeBn(net);
  case Format::Bnet:
    return writeBnet(net);
  case Format::BoolNet:
    return writeBoolNet(net);
  case Format::Sbml:
    return writeSbml(net);
  }
  return writeBn(net);
}

namespace {

// The SBML model id: the output file's name without folders and suffix,
// with every character that an SBML id cannot hold replaced by '_'.
std::string modelIdOf(const std::string &path) {
  // "out/my-net.v2.sbml" becomes "my-net.v2.sbml", then "my-net.v2" without its last suffix, then
  // "my_net_v2".
  std::size_t slash = path.rfind('/');
  std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = stem.rfind('.');
  // A leading dot starts no suffix here: ".sbml" keeps its text and ends as "_sbml".
  if (dot != std::string::npos && dot > 0)
    stem.resize(dot);
  for (char &c : stem)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      c = '_';
  // An SBML id is neither empty nor starts with a digit: "3node" becomes "model_3node", and a path
  // ending in '/' gives "model_".
  if (stem.empty() || (stem[0] >= '0' && stem[0] <= '9'))
    stem = "model_" + stem;
  return stem;
}

} // namespace

std::optional<FormatError> convert(const std::string &inPath, const std::string &outPath,
                                   const ConvertOptions &options) {
  std::optional<Format> from = options.from ? options.from : formatFromSuffix(inPath);
  if (!from)
    return FormatError{inPath, 0, "", "cannot tell the format from the name: name it with "
                                      "bn, bnet, boolnet or sbml"};
  // Both formats are settled before the input is opened, so an unknown output name is refused
  // without reading anything.
  std::optional<Format> to = options.to ? options.to : formatFromSuffix(outPath);
  if (!to)
    return FormatError{outPath, 0, "", "cannot tell the format from the name: name it with "
                                       "bn, bnet, boolnet or sbml"};
  ReadResult r = readFile(inPath, *from, options.bnReader);
  if (!r.ok())
    return r.error;
  // SBML bypasses write(), which passes no model id and would name every model "model".
  WriteResult w = *to == Format::Sbml ? writeSbml(r.net, modelIdOf(outPath)) : write(r.net, *to);
  if (!w.ok()) {
    // The writers know no path; without this, text() would start with a bare ": ".
    w.error->path = outPath;
    return w.error;
  }
  if (options.writeFile) {
    if (std::optional<std::string> reason = options.writeFile(outPath, w.text))
      return FormatError{outPath, 0, "", "cannot write: " + *reason};
    return std::nullopt;
  }
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  if (!out)
    return FormatError{outPath, 0, "", std::string("cannot write: ") + std::strerror(errno)};
  out << w.text;
  // The stream buffers its output, so a failure such as a full disk may show only when close()
  // flushes. Testing after it catches that; the destructor would drop the error silently.
  out.close();
  if (!out)
    return FormatError{outPath, 0, "", "cannot write the file"};
  return std::nullopt;
}

} // namespace smc::engine::formats
