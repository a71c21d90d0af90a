// The model formats of the field, read into and written from the shared
// Network: BoolNet's text format (R's BoolNet, loadNetwork/saveNetwork),
// .bnet (the same rule syntax as the Python tools write it), SBML-qual
// (through libSBML) and, for writing, our own .bn rule language. Readers and
// writers print nothing: they return the model or text, or one error that
// names the file and the line (text formats) or the element (SBML).
// docs/formats.md says what each format can carry and how it is mapped.
#ifndef SMC_ENGINE_FORMATS_FORMATS_H
#define SMC_ENGINE_FORMATS_FORMATS_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Network.h"

namespace smc::engine::formats {

enum class Format : std::uint8_t { Bn, Bnet, BoolNet, Sbml };

// A refusal. line counts from 1 (0: no line); element is the id of the SBML
// element at fault (empty: none); message names the element too.
struct FormatError {
  std::string path;
  int line = 0;
  std::string element;
  std::string message;

  // The one line a program prints: "path:line: message", or "path: message"
  // without a line.
  std::string text() const;
};

struct ReadResult {
  Network net;                      // meaningful only without error
  std::optional<FormatError> error; // empty, or the first error
  bool ok() const { return !error; }
};

struct WriteResult {
  std::string text;                 // the file's contents
  std::optional<FormatError> error; // path left empty: the caller knows it
  bool ok() const { return !error; }
};

// BoolNet's text format: the header "targets, factors" (or "targets,
// functions"), then one "target, expression" per line over &, |, !,
// parentheses, 0 and 1. As BoolNet's loadNetwork does, a gene whose
// expression reads no gene is fixed: its initial value is that constant.
// Every other gene starts Random; genes read but never targeted are inputs.
// Probabilistic networks (a probabilities column, two lines for a gene)
// and temporal predicates are refused.
ReadResult readBoolNet(std::string_view text, const std::string &path);

// .bnet: the same syntax with an optional header; every node starts Random.
ReadResult readBnet(std::string_view text, const std::string &path);

// SBML Level 3 with the qual package, Boolean models only (every
// qualitative species with maxLevel 0 or 1). A constant species, or one of
// maxLevel 0, is held at its level (Node::held, its rule that constant). A
// document nested deeper than 1100 elements is refused before libSBML
// parses it, and a rule that would have more than 100000 nodes once its
// xors are written out is refused naming the species.
ReadResult readSbml(std::string_view xml, const std::string &path);

// The .bn reader is another part's; whoever wires the formats together
// passes it in. It gets the file's text and its path.
using BnReader = std::function<ReadResult(std::string_view text, const std::string &path)>;

// Reads a file in the given format. A missing BnReader makes .bn input an
// error.
ReadResult readFile(const std::string &path, Format format, const BnReader &bn = nullptr);

// .bn: initial values, rules with and/or/not, then the settings that are
// set (@steps, @scheme, @noise).
WriteResult writeBn(const Network &net);
// .bnet and BoolNet text: the rules only (inputs as "A, A").
WriteResult writeBnet(const Network &net);
WriteResult writeBoolNet(const Network &net);
// SBML-qual through libSBML, with initial levels for True/False nodes; a
// held node whose rule keeps its level becomes a constant species.
// notes, when given, is plain text for the model's <notes> (a citation).
WriteResult writeSbml(const Network &net, const std::string &modelId = "model",
                      const std::string &notes = "");

WriteResult write(const Network &net, Format format);

// "bn", "bnet", "boolnet", "sbml".
std::optional<Format> formatFromName(std::string_view name);
// .bn, .bnet, .sbml or .xml; BoolNet's text has no suffix of its own.
std::optional<Format> formatFromSuffix(std::string_view path);
const char *formatName(Format format);

// Writes the text as the whole file at path; the reason it could not, or
// nothing. Whoever wires the formats together may pass one in (a writer
// that keeps the old file when the write fails).
using FileWriter =
    std::function<std::optional<std::string>(const std::string &path, const std::string &text)>;

struct ConvertOptions {
  std::optional<Format> from; // empty: from the input's suffix
  std::optional<Format> to;   // empty: from the output's suffix
  BnReader bnReader;
  FileWriter writeFile; // empty: the file is truncated and written in place
};

// Reads inPath, writes outPath; the error, or nothing on success. The output
// file is only created once the model has been read and written to text.
std::optional<FormatError> convert(const std::string &inPath, const std::string &outPath,
                                   const ConvertOptions &options = {});

} // namespace smc::engine::formats

#endif
