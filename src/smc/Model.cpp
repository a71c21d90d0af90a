// Model loading for the subcommands (Model.h).
#include "Model.h"

#include "BnReader.h"

namespace smc::cli {

using namespace smc::engine;

namespace {

std::string quoted(const std::string &s) { return "'" + s + "'"; }

} // namespace

bool loadModel(const ModelOptions &o, LoadedModel &model, std::string &error) {
  ReadResult read = readBnFile(o.path);
  if (read.error) {
    const Diagnostic &d = *read.error;
    error = o.path + (d.line ? ":" + std::to_string(d.line) : std::string()) + ": " + d.message;
    return false;
  }
  Overrides over;
  if (o.steps) {
    std::uint64_t steps;
    if (!parseSteps(*o.steps, steps)) {
      error = "--steps takes a whole number 0 or greater, not " + quoted(*o.steps);
      return false;
    }
    over.steps = steps;
  }
  if (o.scheme) {
    Scheme scheme;
    if (!parseScheme(*o.scheme, scheme)) {
      error = "unknown update scheme " + quoted(*o.scheme) + " (use sync, async or single)";
      return false;
    }
    over.scheme = scheme;
  }
  if (o.noise) {
    double p;
    if (!parseProbability(*o.noise, p)) {
      error = "noise must be a probability from 0 to 1, not " + quoted(*o.noise);
      return false;
    }
    over.noise = p;
  }
  std::string why;
  if (!resolveSettings(read.network, over, model.settings, why)) {
    error = o.path + ": " + why;
    return false;
  }
  model.network = std::move(read.network);
  return true;
}

} // namespace smc::cli
