// `smc convert`: the command line of the convert study (ConvertStudy.h):
// a model from one format into another (.bn, .bnet, BoolNet text,
// SBML-qual), each chosen by its file's suffix or named, with --init and
// --fix. The command line checks the format names and the conditions'
// form (CLI11); the rest is checked by the study.
#ifndef SMC_CONVERT_H
#define SMC_CONVERT_H

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "ConvertStudy.h"

namespace smc::cli {

struct ConvertOptions {
  ConvertRequest request;
};

// Declares the subcommand and its options (filled into options) on app.
CLI::App *addConvert(CLI::App &app, ConvertOptions &options);

// Runs the command; returns the exit status (0, or 1 after one error line
// on standard error). Nothing is written on failure.
int convert(const ConvertOptions &options);

} // namespace smc::cli

#endif
