// The shared options of smc's subcommands (see Options.h).
#include "Options.h"

#include <cstdint>

#include "BnReader.h"
#include "CommandLine.h"

namespace smc::cli {

// Binds command-line options to fields of structures the caller owns, with values landing there
// while CLI11 parses. The handlers capture those fields by reference, so the structures must
// outlive the parse. Most options store through their callback, but --init and --fix store from
// inside their check, and tests are appended as each one is met. addOverrides already calls
// addConditions, so a command calls one or the other: CLI11 refuses a second option of the same
// name.
const char *const reportedSeedHelp = "seed of the run (default: a fresh seed, given in the report)";

void addModelArgument(CLI::App &cmd, ModelOptions &o) {
  cmd.add_option("MODEL", o.path, modelHelp)->type_name("FILE")->required();
}

// The checks (transform, check) run before the callbacks, which so see
// only texts that parseScheme and parseProbability take.
void addOverrides(CLI::App &cmd, ModelOptions &o, const std::string &stepsHelp) {
  // The callback runs only when the option is given, so an absent --steps leaves o.steps untouched
  // and the model's @steps can apply. decimal() handles the text before range() compares it.
  cmd.add_option_function<std::uint64_t>(
         "--steps", [&o](const std::uint64_t &v) { o.steps = v; },
         stepsHelp + " (default: the model's @steps; a model without it needs --steps)")
      ->transform(decimal())
      ->check(range(0, engine::maxSteps, "2^63-1"));
  cmd.add_option_function<std::string>(
         "--scheme",
         [&o](const std::string &v) {
           engine::Scheme scheme;
           // The local scheme has no initial value, so it is copied only after a successful parse.
           if (engine::parseScheme(v, scheme))
             o.scheme = scheme;
         },
         "update scheme (default: the model's @scheme, else sync)")
      ->check(CLI::IsMember(engine::schemeNames()));
  addProbabilityOption(
      cmd, "--noise", [&o](double p) { o.noise = p; },
      "flip probability of every node per step, replacing every @noise of the model "
      "(default: the model's @noise settings, else 0)",
      false, "FLOAT");
  addConditions(cmd, o);
}

// Each text is parsed once, by the option's check, which appends its
// conditions in command-line order (CLI11 checks the texts in the order
// given); the option's own callback has nothing left to do.
void addConditions(CLI::App &cmd, ModelOptions &o) {
  // fix is captured by value because it is this lambda's own parameter; into refers to the
  // caller's vector, which the check fills later.
  auto conditions = [](bool fix, std::vector<Condition> &into) {
    return CLI::Validator(
        [fix, &into](std::string &text) {
          std::string error;
          // CLI11 reads an empty result as a pass and any other text as the error to show.
          return parseConditions(text, fix, into, error) ? std::string() : error;
        },
        "");
  };
  auto ignore = [](const std::vector<std::string> &) {};
  // One text per occurrence keeps a following word free for MODEL, while TakeAll keeps every
  // repetition: "--init A=1,B=0 --init C=1" checks two texts, in that order.
  cmd.add_option_function<std::vector<std::string>>(
         "--init", ignore,
         "initial values over the model's own: NODE=VALUE[,NODE=VALUE...] with VALUE 0, "
         "1 or random (also False, True, Random); '*=0', '*=1' or '*=random' for every node but "
         "the nodes named; repeatable")
      ->type_name("NODE=VALUE,...")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(conditions(false, o.init));
  cmd.add_option_function<std::vector<std::string>>(
         "--fix", ignore,
         "fix nodes: NODE=0 (a knock-out) or NODE=1 (an over-expression)[,...]: the node "
         "starts there, its rule is that constant and noise never flips it; wins over "
         "--init, --noise and the model's settings; repeatable")
      ->type_name("NODE=0|1,...")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(conditions(true, o.fix));
  // Only the path is kept; parsing does not test whether the file exists.
  cmd.add_option("--init-file", o.initFile,
                 "start states from a CSV file: a header of node names (and optionally "
                 "'weight'), then one row of 0/1 a state: one row is the start, more rows a "
                 "table each run draws from by weight; over '*', under the nodes --init names")
      ->type_name("FILE");
}

// Neither argument is required or excludes the other here, so after parsing both or neither may be
// set.
void addPropertyArguments(CLI::App &cmd, std::optional<std::string> &property,
                          std::optional<std::string> &expression) {
  cmd.add_option_function<std::string>(
         "PROPERTY", [&property](const std::string &v) { property = v; },
         "the property file (BLTL, as bltlcheck reads it)")
      ->type_name("FILE");
  cmd.add_option_function<std::string>(
      "-e,--expression", [&expression](const std::string &v) { expression = v; },
      "the property as TEXT, instead of a file");
}

// trigger_on_parse runs each callback at its occurrence, which keeps mixed options in order: "-t A
// -f B -t C" gives {false, A}, {true, B}, {false, C}. Without it, callbacks would run option by
// option and lose the interleaving.
void addTestArguments(CLI::App &cmd, std::vector<TestSource> &sources,
                      const std::string &testHelp) {
  cmd.add_option_function<std::string>(
         "-t,--test",
         [&sources](const std::string &v) {
           sources.push_back({false, v});
         },
         testHelp)
      ->trigger_on_parse()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cmd.add_option_function<std::string>(
         "-f,--test-file",
         [&sources](const std::string &v) {
           sources.push_back({true, v});
         },
         "a test file in smcrun's format (repeatable)")
      ->type_name("FILE")
      ->trigger_on_parse()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

} // namespace smc::cli
