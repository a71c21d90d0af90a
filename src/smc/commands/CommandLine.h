// The parts of smc's and smc_mpi's command lines that several subcommands
// share: CLI11 checks for numbers written as the model files write them,
// a range shown as the help shows it, a probability, the version flag of a
// program and its subcommands, and the sampling options (--threads, --seed,
// --max-samples).
#ifndef SMC_COMMANDLINE_H
#define SMC_COMMANDLINE_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "Distribution.h"

namespace smc::cli {

// ASCII decimal digits only, of any length. CLI11 converts an unsigned
// option with strtoull in base 0, which takes "-1" (as 2^64 - 1), "0x10"
// and "010" (octal 8); after this check, which drops the leading zeros,
// the text is a decimal number that strtoull reads as written. A number
// too large for 64 bits is read as 2^64 - 1, so a range check after this
// one must end below that. It changes the text: add it with transform(),
// not check(), which would hand it a copy. Shows nothing in the help.
CLI::Validator decimal();

// CLI::Range from lo to hi, shown in the help as "[lo - hi]" with hi as
// written in shownHi ("2^63-1"); its refusal gives both in full.
CLI::Validator range(std::uint64_t lo, std::uint64_t hi, const std::string &shownHi);

// A probability written as a model file's @noise writes it (digits, an
// optional point and exponent; no sign, nan or inf), from 0 to 1. The
// option keeps the text and converts it with the model reader's own
// parseProbability, so --noise Q and "@noise Q" are the same number.
CLI::Validator probability();

// A probability written as probability() reads it, strictly above 0 and
// below `below` (written shownBelow; a confidence, compare's --delta: 1),
// shown as "(0 - 1)".
CLI::Validator openProbability(double below = 1, const std::string &shownBelow = "1");

// An option whose value is a probability: its text is checked and read
// once, by probability() (from 0 to 1) or, when open, openProbability()
// (above 0 and below `below`, written shownBelow), and the number goes to
// set. The option shows typeName ("FLOAT", "NUMBER") in the help. --noise,
// compare's and timecourse's --delta and --confidence and sweep's
// --diff-confidence are such options.
CLI::Option *addProbabilityOption(CLI::App &cmd, const std::string &name,
                                  std::function<void(double)> set, const std::string &help,
                                  bool open, const std::string &typeName, double below = 1,
                                  const std::string &shownBelow = "1");

// --version on app and on each of its subcommands, printing line.
void addVersionFlags(CLI::App &app, const std::string &line);

// The options of the sampling commands, each checked by CLI11: --threads
// (what: the help's first words), --seed and --max-samples (help: what the
// option does, its default included).
void addThreadsOption(CLI::App &cmd, std::optional<unsigned> &threads,
                      const std::string &what = "sampling threads");
void addSeedOption(CLI::App &cmd, std::optional<std::uint64_t> &seed, const std::string &help);
void addMaxSamplesOption(CLI::App &cmd, std::optional<std::uint64_t> &maxSamples,
                         const std::string &help);

} // namespace smc::cli

#endif
