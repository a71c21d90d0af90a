// The command table of smc and smc_mpi: one row per subcommand (its name,
// the declaration of its options, its run, and whether smc_mpi spreads
// it), and the one skeleton that both programs run: the subcommands of the
// table declared, the command line parsed (a refused one is one error line
// and status 1), --version on each, and the chosen command run under the
// program's Distribution. A new subcommand is one row here.
#ifndef SMC_COMMANDS_H
#define SMC_COMMANDS_H

#include <functional>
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

// Every subcommand, in the order of the help.
std::vector<Command> commandTable();

// The sentence of smc's help that says what each subcommand does, kept
// beside the table, and the models it reads (from the format table).
std::string programSummary();

// The program's run: declares the rows of table (only the distributed ones
// when distributedOnly) on app, parses argv and runs the chosen one under d.
// Help and --version are written by the primary process alone; a refused
// command line is "PROGRAM: message" there and status 1.
int runProgram(CLI::App &app, const std::string &version, bool distributedOnly, int argc,
               char **argv, const Distribution &d);

} // namespace smc::cli

#endif
