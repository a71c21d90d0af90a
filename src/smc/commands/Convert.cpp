// `smc convert` (see Convert.h): the format layer's convert(), the input's
// format found as every smc command finds it (Model.h) and .bn input read
// by the engine's reader (a .bn that names its model with @model converts
// that model, under the .bn's settings); the output's format by its suffix.
#include "Convert.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "CommandLine.h"
#include "Formats.h"
#include "Model.h"
#include "OutputFile.h"
#include "Outputs.h"
#include "Status.h"

namespace smc::cli {

namespace formats = smc::engine::formats;

namespace {

// The names --from and --to take, in formatName's spelling.
std::vector<std::string> formatNames() {
  std::vector<std::string> names;
  for (formats::Format f : {formats::Format::Bn, formats::Format::Bnet, formats::Format::BoolNet,
                            formats::Format::Sbml})
    names.push_back(formats::formatName(f));
  return names;
}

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

} // namespace

CLI::App *addConvert(CLI::App &app, ConvertOptions &o) {
  CLI::App *cmd = app.add_subcommand(
      "convert", "Convert a model between .bn, .bnet, BoolNet text and SBML-qual");
  cmd->add_option("IN", o.input, modelHelp)->type_name("FILE")->required();
  cmd->add_option("OUT", o.output,
                  "the file to write (only once IN has been read), in the format of its suffix: "
                  ".bn, .bnet, .sbml or .xml (SBML-qual); BoolNet text needs --to boolnet")
      ->type_name("FILE")
      ->required();
  auto format = [&](const char *name, std::optional<formats::Format> &into, const char *help) {
    cmd->add_option_function<std::string>(
           name, [&into](const std::string &v) { into = formats::formatFromName(v); }, help)
        ->type_name("FORMAT")
        ->check(CLI::IsMember(formatNames()));
  };
  format("--from", o.from, "format of IN (default: by its suffix or first line, as above)");
  format("--to", o.to, "format of OUT (default: by its suffix)");
  return cmd;
}

int convert(const ConvertOptions &o) {
  formats::ConvertOptions options;
  options.from = o.from;
  options.to = o.to;
  // The input's format as every command finds it: by suffix, else by its
  // first text.
  std::string text, error;
  if (!readModelFile(o.input, text, error))
    return fail(error);
  if (!options.from)
    options.from = modelFormat(o.input, text);
  // The output never replaces an input: the model, or the model that a
  // .bn names with @model.
  std::vector<InputFile> inputs;
  appendModelInputs(o.input, text, *options.from, inputs);
  if (const std::optional<Clash> clash = findClash({o.output}, inputs, ClashOrder::InputsFirst))
    return fail(o.output + ": cannot write: it is the model '" + inputs[*clash->input].path + "'");
  options.bnReader = readBnModel;
  options.writeFile = writeBeside;
  if (std::optional<formats::FormatError> error = formats::convert(o.input, o.output, options))
    return fail(error->text());
  return 0;
}

} // namespace smc::cli
