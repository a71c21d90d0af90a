// The command table as the subcommands' files register it: every
// subcommand present (none left out by the linker), in the order of the
// help, each row's add declaring the subcommand of the row's name, and the
// rows that smc_mpi spreads. (The sentence of smc's help, built from the
// rows' clauses, is held byte for byte by the e2e case smc_check.)
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include "Commands.h"

namespace {

using smc::cli::Command;
using smc::cli::commandTable;

TEST(CommandTable, RowsInHelpOrderDeclareTheirOwnSubcommand) {
  struct Row {
    const char *name;
    bool distributed;
  };
  const std::vector<Row> expected = {{"simulate", false},  {"convert", false},   {"check", true},
                                     {"attractors", true}, {"timecourse", true}, {"compare", true},
                                     {"sweep", true}};
  const std::vector<Command> table = commandTable();
  ASSERT_EQ(table.size(), expected.size());
  CLI::App app;
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(table[i].name, expected[i].name);
    EXPECT_EQ(table[i].distributed, expected[i].distributed);
    const CLI::App *sub = table[i].add(app);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->get_name(), expected[i].name);
  }
}

} // namespace
