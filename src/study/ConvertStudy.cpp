// The convert study (see ConvertStudy.h): the format layer's convert(),
// with the conditions put on the network between reading and writing.
#include "ConvertStudy.h"

#include <map>
#include <string>
#include <utility>

namespace smc::cli {

namespace formats = smc::engine::formats;

namespace {

std::string listed(const std::vector<Condition> &conditions) {
  std::string out;
  for (const Condition &c : conditions)
    out += (out.empty() ? "" : ",") + c.node + "=" + shownValue(c.value);
  return out;
}

} // namespace

bool convertModel(const ConvertRequest &request, const formats::InputCheck &check,
                  const formats::FileWriter &write, ConvertResult &result, std::string &error) {
  formats::ConvertOptions options;
  options.from = request.from;
  options.to = request.to;
  options.checkInputs = check;
  // A condition's error is a whole line of its own, not one of a file.
  std::string conditionError;
  options.adjust = [&](engine::Network &net,
                       formats::Format to) -> std::optional<formats::FormatError> {
    ModelRun run;
    engine::Network conditioned = net;
    if (!applyConditions(request.model, conditioned, run, conditionError))
      return formats::FormatError{};
    result.fixed = run.fixed;
    result.initial = run.initial;
    const formats::FormatRow &row = formats::formatRow(to);
    // A weighted table of start states has no place in any written format:
    // written as initial values it would be one state, silently.
    if (conditioned.starts)
      return formats::FormatError{
          request.output, 0, "",
          "cannot write a table of " + std::to_string(conditioned.starts->rows.size()) +
              " start states: " + row.title +
              " holds one start (name the table with @init-file in a settings file, or run "
              "the model with --init-file)"};
    if (!row.initialValues && !run.initial.empty())
      return formats::FormatError{
          request.output, 0, "",
          std::string("cannot write the initial values ") + listed(run.initial) + ": " + row.title +
              " holds none (convert to .bn or SBML-qual, or run the model with --init)"};
    if (row.fixLines) {
      // The rules stay; the fixes are @fix lines and the starts initial
      // values.
      std::map<std::string, bool> fixes;
      for (const Condition &c : run.fixed)
        fixes[c.node] = c.value == engine::Init::True;
      for (std::size_t i = 0; i < net.nodes.size(); ++i)
        if (!conditioned.nodes[i].fixed)
          net.nodes[i].init = conditioned.nodes[i].init;
      net.settings.fix = std::move(fixes);
      // A start file's one state is now the initial values above.
      net.settings.initFile.reset();
      return std::nullopt;
    }
    // A fixed node is its constant, from its start on.
    for (engine::Node &n : conditioned.nodes)
      if (n.fixed)
        n.init = *n.fixed ? engine::Init::True : engine::Init::False;
    conditioned.settings.fix.clear();
    net = std::move(conditioned);
    return std::nullopt;
  };
  std::string text;
  options.writeFile = [&](const std::string &path,
                          const std::string &written) -> std::optional<std::string> {
    text = written;
    return write ? write(path, written) : std::nullopt;
  };
  if (std::optional<formats::FormatError> failed =
          formats::convert(request.model.path, request.output, options)) {
    error = conditionError.empty() ? failed->text() : conditionError;
    return false;
  }
  result.text = std::move(text);
  return true;
}

} // namespace smc::cli
