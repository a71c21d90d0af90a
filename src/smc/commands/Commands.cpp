// The command table, gathered from the subcommands' registrations, and
// the programs' skeleton (see Commands.h).
#include "Commands.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

#include "CommandLine.h"
#include "Formats.h"

namespace smc::cli {

namespace {

// The registered rows; a function's static, so that it exists before the
// first registration whatever the order of the files' initialisation.
std::vector<CommandRow> &registeredRows() {
  static std::vector<CommandRow> rows;
  return rows;
}

// The rows in the order of key, refused when two share it.
std::vector<CommandRow> rowsBy(int CommandRow::*key, const char *what) {
  std::vector<CommandRow> rows = registeredRows();
  std::stable_sort(rows.begin(), rows.end(),
                   [key](const CommandRow &a, const CommandRow &b) { return a.*key < b.*key; });
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (rows[i].*key == rows[i - 1].*key)
      throw std::logic_error(std::string("two commands of one ") + what + ": " +
                             std::to_string(rows[i].*key));
  return rows;
}

} // namespace

CommandRegistration::CommandRegistration(const CommandRow &row) { registeredRows().push_back(row); }

std::vector<Command> commandTable() {
  std::vector<Command> table;
  std::set<std::string> names;
  for (const CommandRow &row : rowsBy(&CommandRow::order, "order")) {
    table.push_back(row.make());
    if (!names.insert(table.back().name).second)
      throw std::logic_error("two commands named " + table.back().name);
  }
  return table;
}

std::string programSummary() {
  // The clauses joined by ", " into one sentence ending in ";", wrapped at
  // the last space that keeps a line within 79 columns.
  std::string sentence;
  for (const CommandRow &row : rowsBy(&CommandRow::clauseOrder, "clause order"))
    sentence += (sentence.empty() ? "" : ", ") + std::string(row.clause);
  sentence += ';';
  std::string text, line;
  std::size_t from = 0;
  while (from < sentence.size()) {
    std::size_t end = sentence.find(' ', from);
    if (end == std::string::npos)
      end = sentence.size();
    const std::string word = sentence.substr(from, end - from);
    if (!line.empty() && line.size() + 1 + word.size() > 79) {
      text += line + '\n';
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    from = end + 1;
  }
  text += line + '\n';
  return text + "smc SUBCOMMAND --help lists the options of each.\n" +
         engine::formats::programModelHelp();
}

int runProgram(CLI::App &app, const std::string &version, bool distributedOnly, int argc,
               char **argv, const Distribution &d) {
  app.require_subcommand(1);
  std::vector<Command> table = commandTable();
  std::vector<std::pair<CLI::App *, const Command *>> declared;
  for (const Command &c : table)
    if (c.distributed || !distributedOnly)
      declared.emplace_back(c.add(app), &c);
  addVersionFlags(app, version);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &e) {
    if (e.get_exit_code() == 0)
      return d.primary ? app.exit(e) : 0;
    if (d.primary)
      std::fprintf(stderr, "%s: %s\n", app.get_name().c_str(), e.what());
    return 1;
  }
  for (const auto &[sub, command] : declared)
    if (sub->parsed()) {
      if (distributedOnly)
        return command->run(d);
      // In one process, a team that the system cannot start
      // (engine::startTeam) ends the command here, its threads joined,
      // its outputs' new files removed.
      try {
        return command->run(d);
      } catch (const std::system_error &e) {
        std::fprintf(stderr, "%s: %s; fewer --threads may fit\n", app.get_name().c_str(), e.what());
        std::fflush(stderr);
        return 1;
      }
    }
  return 1;
}

} // namespace smc::cli
