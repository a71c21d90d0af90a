// `smc convert`: the command line of the convert study (ConvertStudy.h):
// a model from one format into another (.bn, .bnet, BoolNet text,
// SBML-qual), each chosen by its file's suffix or named, with --init and
// --fix. The command line checks the format names and the conditions'
// form (CLI11); the rest is checked by the study, which reads the input
// once and finds its format as every smc command finds it (a .bn that
// names its model with @model converts that model, under the .bn's
// settings and conditions), and the output's format by its suffix; the
// help texts and the names of --from and --to come from the format table.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "CommandLine.h"
#include "Commands.h"
#include "ConvertStudy.h"
#include "Formats.h"
#include "Model.h"
#include "Options.h"
#include "OutputFile.h"
#include "Outputs.h"
#include "Status.h"

namespace smc::cli {

namespace formats = smc::engine::formats;

namespace {

struct ConvertOptions {
  ConvertRequest request;
};

// The output written to a new file beside it and renamed over it once
// complete (OutputFile.h): a failed write keeps the old file.
std::optional<std::string> writeBeside(const std::string &path, const std::string &text) {
  OutputFile out;
  if (int e = out.open(path))
    return std::string(std::strerror(e));
  out.write(text);
  if (std::optional<OutputFailure> failed = commitAll({&out}))
    return std::string(std::strerror(failed->error));
  return std::nullopt;
}

// Declares the subcommand and its options (filled into options) on app.
CLI::App *addConvert(CLI::App &app, ConvertOptions &o) {
  CLI::App *cmd =
      app.add_subcommand("convert", "Convert a model between " + formats::formatTitles());
  cmd->add_option("IN", o.request.model.path, modelHelp)->type_name("FILE")->required();
  cmd->add_option("OUT", o.request.output,
                  "the file to write (only once IN has been read), in the format of its suffix: " +
                      formats::outputFileHelp())
      ->type_name("FILE")
      ->required();
  auto format = [&](const char *name, std::optional<formats::Format> &into, const char *help) {
    cmd->add_option_function<std::string>(
           name, [&into](const std::string &v) { into = formats::formatFromName(v); }, help)
        ->type_name("FORMAT")
        ->check(CLI::IsMember(formats::formatNames()));
  };
  format("--from", o.request.from, "format of IN (default: by its suffix or first line, as above)");
  format("--to", o.request.to, "format of OUT (default: by its suffix)");
  addConditions(*cmd, o.request.model);
  return cmd;
}

// Runs the command; returns the exit status (0, or 1 after one error line
// on standard error). Nothing is written on failure.
int convert(const ConvertOptions &o) {
  const std::string &output = o.request.output;
  // The output never replaces an input: the model, or the model that a
  // .bn names with @model. The study reads the input once and hands over
  // the files that it reads before it parses any.
  const std::optional<std::string> &startFile = o.request.model.initFile;
  auto check = [&output, &startFile](
                   const std::vector<std::string> &paths) -> std::optional<formats::FormatError> {
    std::vector<InputFile> inputs;
    for (const std::string &path : paths)
      inputs.push_back({path, "model file"});
    if (startFile)
      inputs.push_back({*startFile, "start file"});
    if (const std::optional<Clash> clash = findClash({output}, inputs, ClashOrder::InputsFirst))
      return formats::FormatError{output, 0, "",
                                  std::string("cannot write: it is the ") +
                                      (inputs[*clash->input].role == "start file" ? "start file"
                                                                                  : "model") +
                                      " '" + inputs[*clash->input].path + "'"};
    return std::nullopt;
  };
  ConvertResult result;
  std::string error;
  if (!convertModel(o.request, check, writeBeside, result, error))
    return fail(error);
  return 0;
}

// Its row of the command table (Commands.h).
const CommandRegistration convertRow{{20, 40, "convert writes a model in another format",
                                      [] { return localRow("convert", addConvert, convert); }}};
} // namespace

} // namespace smc::cli
