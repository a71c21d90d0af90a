// Loading a model for the subcommands of smc: the one place that turns a
// model path and the command line's overrides (--steps, --scheme, --noise)
// into a network and the settings of its runs, with every check and message
// of the model's part of the command line. A new model format is added
// here, and every subcommand reads it.
#ifndef SMC_MODEL_H
#define SMC_MODEL_H

#include <optional>
#include <string>

#include "Network.h"
#include "Program.h"

namespace smc::cli {

// The model and its overrides, as typed.
struct ModelOptions {
  std::string path;
  std::optional<std::string> steps, scheme, noise;
};

struct LoadedModel {
  engine::Network network;
  engine::RunSettings settings;
};

// Reads the model and decides its run settings. False, with error set to
// the one line to report after "smc: " ("model.bn:3: rule for 'A' ...",
// "--steps takes a whole number ..."), when anything is wrong.
bool loadModel(const ModelOptions &options, LoadedModel &model, std::string &error);

} // namespace smc::cli

#endif
