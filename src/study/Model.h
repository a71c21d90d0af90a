// Model: how every smc command reads a model file, in any format the
// format layer reads (.bn, .bnet, BoolNet text, SBML-qual). The reader is
// chosen as boolsim.load chooses it (suffix, else the file's first text),
// a .bn file that names its model with @model gives that model under its
// settings, and every failure is one line naming the file and the line or
// element. On top of that, the overrides (--steps, --scheme, --noise) and
// the conditions (--init, --fix) are declared here for every subcommand,
// and loadRun applies them and decides the settings of the model's runs:
// the one place where a subcommand turns a model path into what it runs.
//
// Conditions, lowest first: the model's own initial values and @fix lines;
// those of a settings file that names the model (@model); the command
// line's --init (where '*=0', '*=1' or '*=random' gives every node that
// start before the nodes it names) and --fix. A fix wins over every initial value and
// every noise rate of its node: the node starts at the fixed value, its
// rule is that constant and noise never flips it, while it still makes the
// random draws it made before (engine::Node::fixed).
#ifndef SMC_MODEL_H
#define SMC_MODEL_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Formats.h"
#include "Network.h"
#include "Program.h"

namespace smc::cli {

struct LoadedModel {
  engine::Network network; // meaningful only without error
  // Empty, or the one error line without the program's name:
  // "path:line: message", "path: message".
  std::string error;
  bool ok() const { return error.empty(); }
};

// Reads the model at path, in format, or without it in the format
// modelFormat() finds. Settings that the format cannot carry stay unset
// (the command line gives them).
LoadedModel loadModel(const std::string &path,
                      std::optional<engine::formats::Format> format = std::nullopt);

// The format of a file, as the format table finds it
// (engine::formats::detectFormat): by its suffix, else by its first line.
engine::formats::Format modelFormat(const std::string &path, std::string_view text);

// Reads the whole file at path into text (engine::formats::readModelText);
// false with the error line ("path: cannot read the model: reason") when it
// cannot.
bool readModelFile(const std::string &path, std::string &text, std::string &error);

// The files that reading the model at path (its text, in format) reads:
// path itself and, for a .bn file that names its model with @model, the
// named file (each path as it is opened). What an output must never replace.
std::vector<std::string> modelFiles(const std::string &path, std::string_view text,
                                    engine::formats::Format format);

// A study condition: a node and the value it starts at (--init, a
// settings file's initial value) or is held at (--fix, @fix): True, False
// or, for a start only, Random. The node "*" stands for every node (a
// start only).
struct Condition {
  std::string node;
  engine::Init value = engine::Init::False;
  bool operator==(const Condition &o) const { return node == o.node && value == o.value; }
};

// A condition's value as reports and messages write it: "0", "1" or
// "random".
const char *shownValue(engine::Init value);

// The model and its overrides, checked by the command line.
struct ModelOptions {
  std::string path;
  std::optional<std::uint64_t> steps;
  std::optional<engine::Scheme> scheme;
  std::optional<double> noise;
  // Every --init and --fix condition, in command-line order.
  std::vector<Condition> init;
  std::vector<Condition> fix;
  // --init-file: a file of start states (readStartFile); oneStart: the
  // command takes one state from it, not a table.
  std::optional<std::string> initFile;
  bool oneStart = false;
};

// A file of start states: CSV, a header of node names and optionally a
// column 'weight', then one row of 0/1 values a state. One row is one
// start; more rows are a table that each run draws from, by weight (1
// without the column). Between '*' and the nodes that --init names.
struct StartFile {
  engine::StartTable table;
  std::vector<int> lines; // the line of each row
};
// Reads the file at path against net's nodes; false with the error line
// ("path:line: message").
bool readStartFile(const std::string &path, const engine::Network &net, StartFile &out,
                   std::string &error);

// One --init or --fix text split into its conditions. An initial value is
// 0, 1 or random (also False, True, Random), for a node or '*' (every node
// the text names no other way); a fixed value is 0 or 1, for named nodes. False, with the error
// line without the option's name, for a text that is no such list.
bool parseConditions(const std::string &text, bool fix, std::vector<Condition> &out,
                     std::string &error);

// The help of a MODEL argument: every format and how it is recognised.
extern const char *const modelHelp;

struct ModelRun {
  engine::Network network;
  engine::RunSettings settings;
  // The format the model file was read in (for a .bn file that names its
  // model with @model: bn), and the flip probability that the nodes without
  // one of their own have under the overrides.
  engine::formats::Format format = engine::formats::Format::Bn;
  double noise = 0;
  // The conditions that applied, in column order: the fixed nodes, and
  // the initial values that the settings file or the command line set
  // (after "*" and its value when '*' gave every node its start; a fixed
  // node is not listed here).
  std::vector<Condition> fixed;
  std::vector<Condition> initial;
  // The files that reading the model read (modelFiles): what an output
  // must never replace.
  std::vector<std::string> inputs;
};

// Reads the model (loadModel) and decides its run settings. False, with
// error set to the one line to report after "smc: " ("model.bn:3: rule for
// 'A' ...", "model.bn: the model sets no horizon ..."), when anything is
// wrong.
bool loadRun(const ModelOptions &options, ModelRun &run, std::string &error);
// The conditions of options (a settings file's, then --init and --fix) put
// on net, as loadRun puts them, and recorded in run.fixed and run.initial;
// false with the error line (a node that is not one of net's, a node
// given two values).
bool applyConditions(const ModelOptions &options, engine::Network &net, ModelRun &run,
                     std::string &error);
// The model with its conditions applied (run.format, run.fixed and
// run.initial set) and its settings left as the file gives them.
bool loadConditioned(const ModelOptions &options, engine::Network &net, ModelRun &run,
                     std::string &error);

// A model file as read, before any condition or override: what a study
// that runs several variants of one model (sweep) reads once.
struct ReadModel {
  engine::Network network;
  engine::formats::Format format = engine::formats::Format::Bn;
  std::vector<std::string> inputs; // modelFiles of the text read
};
// Reads the model at path in the format modelFormat() finds (a .bn file's
// @model followed); false with the error line.
bool readModelOnce(const std::string &path, ReadModel &model, std::string &error);
// loadRun on a model already read: the conditions and overrides of options
// over a copy of model (options.path names the file in messages).
bool runOf(const ReadModel &model, const ModelOptions &options, ModelRun &run, std::string &error);

} // namespace smc::cli

#endif
