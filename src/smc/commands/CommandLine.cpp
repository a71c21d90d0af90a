// The shared command-line checks (see CommandLine.h).
#include "CommandLine.h"

#include <algorithm>

#include "BnReader.h"

namespace smc::cli {

CLI::Validator decimal() {
  return CLI::Validator(
      [](std::string &input) {
        if (input.empty() || input.find_first_not_of("0123456789") != std::string::npos)
          return "Value " + input + " is not a decimal whole number";
        input.erase(0, std::min(input.find_first_not_of('0'), input.size() - 1));
        return std::string();
      },
      "");
}

CLI::Validator range(std::uint64_t lo, std::uint64_t hi, const std::string &shownHi) {
  CLI::Validator v = CLI::Range(lo, hi);
  v.description("[" + std::to_string(lo) + " - " + shownHi + "]");
  return v;
}

CLI::Validator probability() {
  return CLI::Validator(
      [](std::string &input) {
        double p;
        if (!engine::parseProbability(input, p))
          return "Value " + input + " is not a decimal number from 0 to 1";
        return std::string();
      },
      "[0 - 1]");
}

CLI::Validator openProbability(double below, const std::string &shownBelow) {
  return CLI::Validator(
      [below, shownBelow](std::string &input) {
        double p;
        if (!engine::parseProbability(input, p) || p <= 0 || p >= below)
          return "Value " + input + " is not a decimal number above 0 and below " + shownBelow;
        return std::string();
      },
      "(0 - " + shownBelow + ")");
}

CLI::Option *addProbabilityOption(CLI::App &cmd, const std::string &name,
                                  std::function<void(double)> set, const std::string &help,
                                  bool open, const std::string &typeName, double below,
                                  const std::string &shownBelow) {
  // The check reads the number and hands it on; the option's own callback
  // has nothing left to do.
  CLI::Validator shape = open ? openProbability(below, shownBelow) : probability();
  CLI::Validator read(
      [shape, set](std::string &input) {
        std::string refused = shape(input);
        if (refused.empty()) {
          double p = 0;
          engine::parseProbability(input, p);
          set(p);
        }
        return refused;
      },
      shape.get_description());
  return cmd
      .add_option_function<std::string>(
          name, [](const std::string &) {}, help)
      ->check(read)
      ->type_name(typeName);
}

void addVersionFlags(CLI::App &app, const std::string &line) {
  app.set_version_flag("--version", line);
  for (CLI::App *sub : app.get_subcommands([](CLI::App *) { return true; }))
    sub->set_version_flag("--version", line);
}

void addThreadsOption(CLI::App &cmd, std::optional<unsigned> &threads, const std::string &what) {
  cmd.add_option_function<unsigned>(
         "--threads", [&threads](const unsigned &v) { threads = v; },
         what + " (default: one per CPU this process may run on, " +
             std::to_string(defaultThreads()) + " here)")
      ->transform(decimal())
      ->check(range(1, maxThreads, std::to_string(maxThreads)));
}

void addSeedOption(CLI::App &cmd, std::optional<std::uint64_t> &seed, const std::string &help) {
  cmd.add_option_function<std::uint64_t>(
         "--seed", [&seed](const std::uint64_t &v) { seed = v; }, help)
      ->transform(decimal())
      ->check(range(0, maxSeed, "2^63-1"));
}

void addMaxSamplesOption(CLI::App &cmd, std::optional<std::uint64_t> &maxSamples,
                         const std::string &help) {
  cmd.add_option_function<std::uint64_t>(
         "--max-samples", [&maxSamples](const std::uint64_t &v) { maxSamples = v; }, help)
      ->transform(decimal())
      ->check(range(1, maxSeed, "2^63-1"));
}

} // namespace smc::cli
