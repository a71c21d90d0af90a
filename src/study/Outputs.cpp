// The outputs-versus-inputs check (see Outputs.h).
#include "Outputs.h"

#include <sys/stat.h>

#include "Model.h"
#include "OutputFile.h"

namespace smc::cli {

// Gathers the files that a command reads and finds an output that would land on one of them or on
// another output. The first overload reads the model, works out its format and hands both to the
// second, which adds one entry for each path that modelFiles returns. findClash then searches that
// list and answers with indices, so the caller can word its own message.
bool appendModelInputs(const std::string &path, std::vector<InputFile> &inputs,
                       std::string &error) {
  std::string text;
  if (!readModelFile(path, text, error))
    return false;
  appendModelInputs(path, text, modelFormat(path, text), inputs);
  return true;
}

void appendModelInputs(const std::string &path, std::string_view text,
                       engine::formats::Format format, std::vector<InputFile> &inputs) {
  for (const std::string &input : modelFiles(path, text, format))
    inputs.push_back({input, "model file"});
}

std::optional<Clash> findClash(const Outputs &outputs, const std::vector<InputFile> &inputs,
                               ClashOrder order) {
  auto sameOutputs = [&]() -> std::optional<Clash> {
    // b is the later output of the pair: if outputs 0 and 2 name one file, the clash is output 2
    // with sameOutput 0.
    for (std::size_t b = 0; b < outputs.size(); ++b)
      for (std::size_t a = 0; a < b; ++a)
        if (outputs[a] && outputs[b] &&
            (*outputs[a] == *outputs[b] || sameFile(*outputs[a], *outputs[b])))
          return Clash{b, a, std::nullopt};
    return std::nullopt;
  };
  auto replacesInput = [&]() -> std::optional<Clash> {
    for (std::size_t i = 0; i < inputs.size(); ++i)
      for (std::size_t o = 0; o < outputs.size(); ++o)
        if (outputs[o] && sameFile(*outputs[o], inputs[i].path))
          return Clash{o, std::nullopt, i};
    return std::nullopt;
  };
  std::optional<Clash> first = order == ClashOrder::OutputsFirst ? sameOutputs() : replacesInput();
  if (first)
    return first;
  // The second search runs only when the first found nothing, so order decides which clash is
  // reported when there are both kinds.
  return order == ClashOrder::OutputsFirst ? replacesInput() : sameOutputs();
}

bool anyExists(const Outputs &outputs) {
  struct stat info;
  // Any failure of stat counts as no file. stat follows symbolic links, so a link to a missing
  // file counts as absent too.
  for (const std::optional<std::string> &o : outputs)
    if (o && stat(o->c_str(), &info) == 0)
      return true;
  return false;
}

} // namespace smc::cli
