// The one-line text of a format error, and the conversion between two
// files, each format chosen through the format table (FormatTable.cpp).
#include <cerrno>
#include <cstring>
#include <fstream>

#include "Formats.h"

namespace smc::engine::formats {

std::string FormatError::text() const {
  std::string out = path;
  if (line > 0)
    out += ":" + std::to_string(line);
  return out + ": " + message;
}

std::optional<FormatError> convert(const std::string &inPath, const std::string &outPath,
                                   const ConvertOptions &options) {
  std::string text;
  if (std::optional<FormatError> e = readModelText(inPath, text))
    return e;
  const Format from = options.from ? *options.from : detectFormat(inPath, text);
  // Runs before the model is parsed, so a caller can turn down an input file first; the list
  // covers the files that @model and @init-file lines lead to.
  if (options.checkInputs)
    if (std::optional<FormatError> e = options.checkInputs(modelInputs(inPath, text, from)))
      return e;
  std::optional<Format> to = options.to ? options.to : formatFromSuffix(outPath);
  if (!to)
    return FormatError{outPath, 0, "", unknownSuffixMessage()};
  ReadResult r = readModel(text, inPath, from);
  if (!r.ok())
    return r.error;
  if (options.adjust)
    if (std::optional<FormatError> e = options.adjust(r.net, *to))
      return e;
  WriteResult w = formatRow(*to).write(r.net, outPath);
  if (!w.ok()) {
    // A writer doesn't have to know its file: writeBn, for one, leaves the error's path empty, and
    // it is filled in here.
    w.error->path = outPath;
    return w.error;
  }
  // A given writeFile takes the place of the stream below; it reports failure by returning the
  // reason, and nothing on success.
  if (options.writeFile) {
    if (std::optional<std::string> reason = options.writeFile(outPath, w.text))
      return FormatError{outPath, 0, "", "cannot write: " + *reason};
    return std::nullopt;
  }
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  if (!out)
    return FormatError{outPath, 0, "", std::string("cannot write: ") + std::strerror(errno)};
  out << w.text;
  // Closing flushes what is still buffered, so a failure such as a full disk may show only now;
  // the check has to come after it.
  out.close();
  if (!out)
    return FormatError{outPath, 0, "", "cannot write the file"};
  return std::nullopt;
}

} // namespace smc::engine::formats
