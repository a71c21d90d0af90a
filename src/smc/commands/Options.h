// The options that several of smc's subcommands declare alike (CLI11): the
// MODEL argument with its overrides and study conditions, the PROPERTY and
// -e arguments, the -t and -f tests. Each option is checked here as the
// files check the same value, and lands typed in the study's options.
#ifndef SMC_OPTIONS_H
#define SMC_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "Model.h"
#include "Run.h"

namespace smc::cli {

// Declares the positional MODEL (required) on cmd, into options.path.
void addModelArgument(CLI::App &cmd, ModelOptions &options);

// Declares --steps, --scheme and --noise on cmd, each checked by CLI11 as
// the model file checks @steps, @scheme and @noise (steps: a decimal whole
// number to 2^63-1; scheme: sync, async or single; noise: a decimal
// number from 0 to 1, read by the model reader's parseProbability).
// stepsHelp says what the horizon means for the subcommand. Also declares
// --init and --fix (repeatable, checked by parseConditions; the nodes are
// checked by loadRun).
void addOverrides(CLI::App &cmd, ModelOptions &options, const std::string &stepsHelp);
// --init and --fix alone, for a subcommand that takes no run settings.
void addConditions(CLI::App &cmd, ModelOptions &options);

// PROPERTY and -e TEXT, of which a command takes exactly one.
void addPropertyArguments(CLI::App &cmd, std::optional<std::string> &property,
                          std::optional<std::string> &expression);

// -t TEST (help: testHelp) and -f FILE, both repeatable, appended to sources
// in command-line order.
void addTestArguments(CLI::App &cmd, std::vector<TestSource> &sources, const std::string &testHelp);

} // namespace smc::cli

#endif
