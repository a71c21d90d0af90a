// The shared command-line checks (see CommandLine.h).
#include "CommandLine.h"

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

void addVersionFlags(CLI::App &app, const std::string &line) {
  app.set_version_flag("--version", line);
  for (CLI::App *sub : app.get_subcommands([](CLI::App *) { return true; }))
    sub->set_version_flag("--version", line);
}

} // namespace smc::cli
