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
#include <vector>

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

// One row per format: all that choosing, reading, writing and the help
// texts know of it. A new format is its reader, its writer and a row of
// formatTable(); nothing else names the formats one by one.
struct FormatRow {
  Format format;
  const char *name;  // as --from and --to take it and the report's Model: line names it
  const char *title; // as the help texts name it: ".bn", "BoolNet text", "SBML-qual"
  std::vector<std::string_view> suffixes; // without the dot; empty: none of its own
  const char *readNote;                   // what the file's help adds after its suffixes, or null
  // Whether a file whose suffix says nothing is in this format, judged by
  // its first line that is neither blank nor a '#' comment (the comment cut
  // and the blanks stripped); null: never so. A file that no row
  // recognises is in the first row's format, .bn.
  bool (*firstLine)(std::string_view line);
  const char *firstLineHelp; // how the file's help says it: "'<' begins SBML-qual"
  // The reader of the whole text; .bn's follows @model (readModelFile).
  ReadResult (*read)(std::string_view text, const std::string &path);
  // The writer; outPath (empty: none) names the model where the format
  // holds a name (SBML's model id).
  WriteResult (*write)(const Network &net, const std::string &outPath);
  // What the format holds of a study's conditions (smc convert --fix,
  // --init, a settings file's @fix lines and initial values): @fix lines
  // as they are (else a fixed node is written as its constant), and
  // initial values (else a conversion with initial conditions is refused).
  bool fixLines;
  bool initialValues;
};

// The rows in the order a file's format is looked for (by suffix, then by
// first line) and the help texts list them; .bn first.
const std::vector<FormatRow> &formatTable();
const FormatRow &formatRow(Format format);

WriteResult write(const Network &net, Format format);

// The names of --from and --to, in alphabetical order: "bn", "bnet",
// "boolnet", "sbml".
std::vector<std::string> formatNames();
std::optional<Format> formatFromName(std::string_view name);
// By the suffixes of the rows (.bn, .bnet, .sbml or .xml); BoolNet's text
// has no suffix of its own.
std::optional<Format> formatFromSuffix(std::string_view path);
const char *formatName(Format format);

// The format of a file: by its suffix, else by its first line (the rows'
// firstLine), else .bn.
Format detectFormat(std::string_view path, std::string_view text);

// The help texts generated from the table. modelFileHelp: how a model
// file's format is found (the MODEL argument of every smc command);
// outputFileHelp: the suffixes an output may have and how a format without
// one is named; formatTitles: every format, "A, B, C and D"; the refusal of
// a name whose suffix tells no format; programModelHelp: the sentence of
// smc's help on models ("A model is a .bn file (...),\na .bnet, ... or
// SBML-qual file.").
std::string modelFileHelp();
std::string outputFileHelp();
std::string formatTitles();
std::string programModelHelp();
std::string unknownSuffixMessage();

// The whole file at path, with the size limit of every input (1 GiB,
// ReadFile.h), read once: from a pipe too. The error names the file:
// "path: cannot read the model: reason".
std::optional<FormatError> readModelText(const std::string &path, std::string &text);

// The model in text (read from path), in format; a .bn file that names its
// model with @model gives that model (read from beside it, in its own
// format; a settings file naming another in turn, up to 64 of them, and a
// file that leads back to one of its chain refused) under the .bn's
// settings, each file's over those of the file it names: @steps and
// @scheme one by one, any @noise replacing all of the model's rates, its
// initial values and @fix lines node by node. An error in the named model
// is reported on the @model line, followed by its own path and line.
ReadResult readModel(std::string_view text, const std::string &path, Format format);

// readModelText, then readModel in format, or without it in the format
// detectFormat finds (into used, when given).
ReadResult readModelFile(const std::string &path, std::optional<Format> format = std::nullopt,
                         Format *used = nullptr);

// The files that reading the model at path (its text, in format) reads:
// path itself and, for a .bn file that names its model with @model, the
// named files along the chain (each path as it is opened), then the start
// files that the chain's @init-file lines name. What an output must never
// replace.
std::vector<std::string> modelInputs(const std::string &path, std::string_view text, Format format);

// Writes the text as the whole file at path; the reason it could not, or
// nothing. Whoever wires the formats together may pass one in (a writer
// that keeps the old file when the write fails).
using FileWriter =
    std::function<std::optional<std::string>(const std::string &path, const std::string &text)>;

// Whether the output may be written, given the files that reading the
// input reads (modelInputs); the refusal, or nothing.
using InputCheck = std::function<std::optional<FormatError>(const std::vector<std::string> &)>;

struct ConvertOptions {
  std::optional<Format> from; // empty: detectFormat
  std::optional<Format> to;   // empty: from the output's suffix
  InputCheck checkInputs;     // empty: no check
  FileWriter writeFile;       // empty: the file is truncated and written in place
  // Called on the network as read, before it is written in format `to`:
  // what a study changes in it (its conditions); an error stops there.
  std::function<std::optional<FormatError>(Network &net, Format to)> adjust;
};

// Reads inPath once (readModelText), checks the inputs, finds the output's
// format, reads the model and writes outPath; the first error, or nothing
// on success. The output file is only created once the model has been read
// and written to text.
std::optional<FormatError> convert(const std::string &inPath, const std::string &outPath,
                                   const ConvertOptions &options = {});

} // namespace smc::engine::formats

#endif
