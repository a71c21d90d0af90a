// The options that several of smc's subcommands declare alike (CLI11): the
// MODEL argument with its overrides and study conditions, the PROPERTY and
// -e arguments, the -t and -f tests; and the writer that --json chooses.
// Each option is checked here as the files check the same value, and lands
// typed in the study's options.
#ifndef SMC_OPTIONS_H
#define SMC_OPTIONS_H

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "CommandLine.h"
#include "Model.h"
#include "ResultWriter.h"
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

// A study's request and what the command line adds to it: the writer
// (--json). smc check's and smc compare's options.
template <class Request> struct StudyOptions {
  Request request;
  bool json = false;
};

// The seed help of a command whose report gives the seed it drew.
extern const char *const reportedSeedHelp;

// --threads, --seed (seedHelp) and --max-samples (maxSamplesHelp), in that
// order, into the request's threads, seed and maxSamples.
template <class Request>
void addSamplingOptions(CLI::App &cmd, Request &request, const std::string &seedHelp,
                        const std::string &maxSamplesHelp) {
  addThreadsOption(cmd, request.threads);
  addSeedOption(cmd, request.seed, seedHelp);
  addMaxSamplesOption(cmd, request.maxSamples, maxSamplesHelp);
}

// The writer of a command's results on standard output, chosen once by
// --json: smc's text summary, or JSON Lines.
class StdoutWriter {
public:
  explicit StdoutWriter(bool json)
      : text_(std::cout, ReportStyle::Summary), json_(std::cout),
        chosen_(json ? static_cast<ResultWriter &>(json_) : text_) {}
  ResultWriter &writer() { return chosen_; }

private:
  TextWriter text_;
  JsonLinesWriter json_;
  ResultWriter &chosen_;
};

} // namespace smc::cli

#endif
