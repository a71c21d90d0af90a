// `smc convert` (see Convert.h): the format layer's convert(), which reads
// the input once and finds its format as every smc command finds it (a .bn
// that names its model with @model converts that model, under the .bn's
// settings), and the output's format by its suffix; the help texts and the
// names of --from and --to come from the format table.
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
  CLI::App *cmd =
      app.add_subcommand("convert", "Convert a model between " + formats::formatTitles());
  cmd->add_option("IN", o.input, modelHelp)->type_name("FILE")->required();
  cmd->add_option("OUT", o.output,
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
  format("--from", o.from, "format of IN (default: by its suffix or first line, as above)");
  format("--to", o.to, "format of OUT (default: by its suffix)");
  return cmd;
}

int convert(const ConvertOptions &o) {
  formats::ConvertOptions options;
  options.from = o.from;
  options.to = o.to;
  // The output never replaces an input: the model, or the model that a
  // .bn names with @model.
  // The formats library reads the input once and hands over the files
  // that it reads (the model, a @model target) before it parses any.
  options.checkInputs =
      [&o](const std::vector<std::string> &paths) -> std::optional<formats::FormatError> {
    std::vector<InputFile> inputs;
    for (const std::string &path : paths)
      inputs.push_back({path, "model file"});
    if (const std::optional<Clash> clash = findClash({o.output}, inputs, ClashOrder::InputsFirst))
      return formats::FormatError{o.output, 0, "",
                                  "cannot write: it is the model '" + inputs[*clash->input].path +
                                      "'"};
    return std::nullopt;
  };
  options.writeFile = writeBeside;
  if (std::optional<formats::FormatError> error = formats::convert(o.input, o.output, options))
    return fail(error->text());
  return 0;
}

} // namespace smc::cli
