// The command table of smc and smc_mpi: one row per subcommand (its name,
// the declaration of its options, its run, and whether smc_mpi spreads
// it), and the one skeleton that both programs run: the subcommands of the
// table declared, the command line parsed (a refused one is one error line
// and status 1), --version on each, and the chosen command run under the
// program's Distribution. Each subcommand's file registers its own row
// (CommandRegistration), so a new subcommand touches no shared file; the
// library of the commands is an object library, so that no registration is
// left out by the linker.
#ifndef SMC_COMMANDS_H
#define SMC_COMMANDS_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "Distribution.h"

namespace smc::cli {

struct Command {
  std::string name;
  // Declares the subcommand and its options on the program's app; the
  // options live as long as the row.
  std::function<CLI::App *(CLI::App &)> add;
  // Runs the parsed command; returns its exit status.
  std::function<int(const Distribution &)> run;
  // smc_mpi runs it too, its work spread over the processes.
  bool distributed = false;
};

// A subcommand's row as its file registers it: where it stands in the table
// (and so in --help), its clause in the sentence of smc's help and where
// that clause stands, and the row itself, made afresh for each table.
struct CommandRow {
  int order = 0;
  int clauseOrder = 0;
  const char *clause = "";
  Command (*make)() = nullptr;
};

// Registers a row at static initialisation, as a namespace-scope constant
// of the subcommand's file. Two rows of one name or order are a fault of
// the build, refused by commandTable(), and two of one clause order by
// programSummary().
struct CommandRegistration {
  explicit CommandRegistration(const CommandRow &row);
};

// The row of a command whose options are an Options value shared by its
// add and its run, and of one that runs in this process alone (no
// Distribution, never spread by smc_mpi).
template <class Options>
Command tableRow(const char *name, CLI::App *(*add)(CLI::App &, Options &),
                 int (*run)(const Options &, const Distribution &), bool distributed) {
  auto options = std::make_shared<Options>();
  return {name, [options, add](CLI::App &app) { return add(app, *options); },
          [options, run](const Distribution &d) { return run(*options, d); }, distributed};
}
template <class Options>
Command localRow(const char *name, CLI::App *(*add)(CLI::App &, Options &),
                 int (*run)(const Options &)) {
  auto options = std::make_shared<Options>();
  return {name, [options, add](CLI::App &app) { return add(app, *options); },
          [options, run](const Distribution &) { return run(*options); }, false};
}

// Every registered subcommand, in the order of the help. Throws
// std::logic_error when two rows share a name, an order or a clause order.
std::vector<Command> commandTable();

// The sentence of smc's help that says what each subcommand does (the rows'
// clauses in their clause order, wrapped to 79 columns), and the models it
// reads (from the format table). Throws std::logic_error as commandTable().
std::string programSummary();

// The program's run: declares the rows of table (only the distributed ones
// when distributedOnly) on app, parses argv and runs the chosen one under d.
// Help and --version are written by the primary process alone; a refused
// command line is "PROGRAM: message" there and status 1.
int runProgram(CLI::App &app, const std::string &version, bool distributedOnly, int argc,
               char **argv, const Distribution &d);

} // namespace smc::cli

#endif
