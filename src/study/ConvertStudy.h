// The convert study: a model from one format into another, with the study
// conditions (a settings file's initial values and @fix lines, --init,
// --fix) written into the target where its format can hold them. A .bn
// keeps them as @fix lines and initial values. SBML-qual holds a fixed
// node as a constant species at its level and the initial values as
// initial levels. .bnet and BoolNet text hold no initial values: a fixed
// node's rule becomes its constant (BoolNet's reader also starts such a
// node there; a .bnet's starts at random and takes the value at its first
// update), and a conversion with initial conditions is refused in one
// line. The input is read once; nothing is printed.
#ifndef SMC_CONVERTSTUDY_H
#define SMC_CONVERTSTUDY_H

#include <optional>
#include <string>
#include <vector>

#include "Formats.h"
#include "Model.h"

namespace smc::cli {

struct ConvertRequest {
  // The input (model.path) and its conditions (model.init, model.fix); the
  // run settings are not used.
  ModelOptions model;
  std::string output;
  std::optional<engine::formats::Format> from, to; // empty: by content, by suffix
};

struct ConvertResult {
  std::string text; // the converted file
  // The conditions that applied (ModelRun's fixed and initial).
  std::vector<Condition> fixed, initial;
};

// Converts request.model.path into the format of request.output. check
// (when given) sees the files that reading the input reads before it is
// parsed, and may refuse; write (when given) writes the text to
// request.output. False with the one error line.
bool convertModel(const ConvertRequest &request, const engine::formats::InputCheck &check,
                  const engine::formats::FileWriter &write, ConvertResult &result,
                  std::string &error);

} // namespace smc::cli

#endif
