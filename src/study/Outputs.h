// What a command's outputs must never replace: one check for every
// command that writes files (simulate, convert, timecourse, sweep). Each
// output is compared, as a file (sameFile: the same device and inode, or
// the same name), with the other outputs and with every input: the model,
// a model that a .bn settings file names with @model, and the property and
// test files it was given. Each command words the refusal itself.
#ifndef SMC_OUTPUTS_H
#define SMC_OUTPUTS_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Formats.h"

namespace smc::cli {

// An input file and what it is ("model file", "property file", "test
// file").
struct InputFile {
  std::string path;
  std::string role;
};

// Appends the files that reading the model at path reads (path itself,
// and the file that a @model line names), each of role "model file"; false
// with the error line when the model cannot be read.
bool appendModelInputs(const std::string &path, std::vector<InputFile> &inputs, std::string &error);
// The same for a model already read as text in format.
void appendModelInputs(const std::string &path, std::string_view text,
                       engine::formats::Format format, std::vector<InputFile> &inputs);

// The first output that would replace a file: another output
// (sameOutput: the earlier one's index) or an input (input: its index).
struct Clash {
  std::size_t output = 0;
  std::optional<std::size_t> sameOutput;
  std::optional<std::size_t> input;
};

// The order in which the pairs are tried: the outputs with each other
// first, then each input with every output in turn; or each input with
// every output first.
enum class ClashOrder { OutputsFirst, InputsFirst };

// The outputs of a command, in its order; an output not asked for is
// empty.
using Outputs = std::vector<std::optional<std::string>>;

// The first clash among outputs and inputs, in the given order, or
// nothing. Two outputs clash when they are named alike or are one file.
std::optional<Clash> findClash(const Outputs &outputs, const std::vector<InputFile> &inputs,
                               ClashOrder order);

// Whether any of the outputs names a file that exists: a file that does
// not exist yet is no input, so the inputs need not be read.
bool anyExists(const Outputs &outputs);

} // namespace smc::cli

#endif
