// Study conditions through smc's loadRun: the shared table of condition
// cases (testsuite/data/condition-cases.txt) against boolsim byte for byte
// across formats and schemes; a mutant's random draws shared with its wild
// type; the order in which the files and the command line win; and the
// refusals, each one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "BnReader.h"
#include "BnWriter.h"
#include "FastRandom.h"
#include "Folder.h"
#include "Model.h"
#include "Program.h"
#include "PyRandom.h"
#include "Python.h"
#include "Simulator.h"
#include "TraceWriter.h"

namespace {

using namespace smc::engine;
using smc::cli::ModelOptions;
using smc::cli::ModelRun;
using Pairs = std::vector<std::pair<std::string, std::string>>;

const std::string source = SMC_SOURCE_DIR;

// The conditions as the report writes them.
Pairs shown(const std::vector<smc::cli::Condition> &conditions) {
  Pairs out;
  for (const auto &c : conditions)
    out.emplace_back(c.node, smc::cli::shownValue(c.value));
  return out;
}

// The options of a case line ("--steps 30 --fix A=0 ..."), the conditions
// parsed as the command line parses them; false for an option it does not
// know, with error set for a condition text that the command line refuses
// ("--init: " and parseConditions' message).
bool parseOptions(const std::string &text, ModelOptions &o, std::string &error) {
  std::istringstream in(text);
  std::string name, value;
  while (in >> name >> value) {
    if (name == "--steps")
      o.steps = std::stoull(value);
    else if (name == "--scheme") {
      Scheme s;
      if (!parseScheme(value, s))
        return false;
      o.scheme = s;
    } else if (name == "--noise") {
      double p;
      if (!parseProbability(value, p))
        return false;
      o.noise = p;
    } else if (name == "--init-file") {
      o.initFile = source + "/" + value; // relative to the source folder
    } else if (name == "--init" || name == "--fix") {
      std::string why;
      if (!smc::cli::parseConditions(value, name == "--fix", name == "--fix" ? o.fix : o.init,
                                     why) &&
          error.empty())
        error = name + ": " + why;
    } else
      return false;
  }
  return true;
}

std::string renderRun(const Program &p, std::uint64_t seed) {
  std::vector<std::uint32_t> key;
  PyRandom::keyFromDecimal(std::to_string(seed), key);
  PyRandom rng(key);
  Simulator sim(p);
  std::string out;
  appendTraceHeader(out, p.names());
  sim.run(rng, [&](std::uint64_t t, const std::uint8_t *s) {
    appendTraceRow(out, t, s, p.size());
    return true;
  });
  return out;
}

// The states of a run: one vector of 0/1 bytes per step.
std::vector<std::vector<std::uint8_t>> states(const Program &p, std::uint64_t seed) {
  std::vector<std::uint32_t> key;
  PyRandom::keyFromDecimal(std::to_string(seed), key);
  PyRandom rng(key);
  Simulator sim(p);
  std::vector<std::vector<std::uint8_t>> out;
  sim.run(rng, [&](std::uint64_t, const std::uint8_t *s) {
    out.emplace_back(s, s + p.size());
    return true;
  });
  return out;
}

ModelRun load(const std::string &path, const std::string &options, std::string &error) {
  ModelOptions o;
  o.path = path;
  error.clear();
  EXPECT_TRUE(parseOptions(options, o, error)) << options;
  ModelRun run;
  if (error.empty())
    smc::cli::loadRun(o, run, error);
  return run;
}

std::string strip(const std::string &s) {
  std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

TEST(ConditionCases, EveryCaseAsBoolsim) {
  if (!smc::test::havePython())
    GTEST_SKIP() << "no " << SMC_PYTHON3;
  std::ifstream table(SMC_CONDITION_CASES);
  ASSERT_TRUE(table) << SMC_CONDITION_CASES;
  Folder folder;
  std::size_t cases = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    std::size_t bar1 = line.find('|'), bar2 = line.find('|', bar1 + 1);
    ASSERT_NE(bar2, std::string::npos) << line;
    const std::string why = strip(line.substr(0, bar1));
    const std::string model = source + "/" + strip(line.substr(bar1 + 1, bar2 - bar1 - 1));
    const std::string options = strip(line.substr(bar2 + 1));
    SCOPED_TRACE(why + ": " + model + " " + options);
    std::string error;
    ModelRun run = load(model, options, error);
    ASSERT_EQ(error, "");
    // Every case puts a condition on the model.
    ASSERT_FALSE(run.fixed.empty() && run.initial.empty() && !run.network.starts);
    Program program(run.network, run.settings);

    // boolsim reads no SBML: it runs the model as smc converts it.
    std::string pyModel = model;
    if (run.format == formats::Format::Sbml) {
      smc::cli::LoadedModel plain = smc::cli::loadModel(model);
      ASSERT_TRUE(plain.ok()) << plain.error;
      pyModel = folder.write("converted.bn", writeBn(plain.network));
    }
    std::vector<std::string> args = {std::string(SMC_TEST_DIR) + "/boolsim_conditions.py", pyModel,
                                     "0", "39"};
    std::istringstream words(options);
    for (std::string w; words >> w;)
      args.push_back(args.back() == "--init-file" ? source + "/" + w : w);
    std::string out;
    ASSERT_TRUE(smc::test::runPython(args, out)) << out;
    std::size_t pos = 0, seeds = 0;
    while (pos < out.size()) {
      std::size_t eol = out.find('\n', pos);
      ASSERT_NE(eol, std::string::npos);
      std::istringstream head(out.substr(pos, eol - pos));
      std::string word, bytes;
      std::uint64_t seed = 0;
      std::size_t length = 0;
      head >> word >> seed >> bytes >> length;
      ASSERT_EQ(word, "seed");
      ASSERT_EQ(renderRun(program, seed), out.substr(eol + 1, length)) << "seed " << seed;
      pos = eol + 1 + length;
      // A fixed node never leaves its value.
      for (const auto &state : states(program, seed))
        for (const auto &[name, value] : shown(run.fixed))
          ASSERT_EQ(state[static_cast<std::size_t>(run.network.indexOf(name))], value == "1")
              << name << " seed " << seed;
      ++seeds;
    }
    EXPECT_EQ(seeds, 40u);
    ++cases;
  }
  EXPECT_GE(cases, 12u);
}

// A network whose other nodes never read X: fixing X must leave every
// other column of every run as it was (its Random bit, its noise draws,
// the async shuffle and the single scheme's choice all unchanged), for
// every scheme and seed.
TEST(Conditions, AMutantSharesItsDrawsWithTheWildType) {
  Folder folder;
  const std::string path = folder.write(
      "wild.bn", "A = Random\nX = Random\nB = True\nC = False\nA* = B and not C\nX* = not X or A\n"
                 "B* = not A or C\nC* = A\n@steps 25\n@noise 0.3\n");
  for (const std::string &scheme : schemeNames()) {
    for (const char *fix : {"X=0", "X=1"}) {
      SCOPED_TRACE(scheme + " " + fix);
      std::string error;
      ModelRun wild = load(path, "--scheme " + scheme, error);
      ASSERT_EQ(error, "");
      ModelRun mutant = load(path, "--scheme " + scheme + " --fix " + fix, error);
      ASSERT_EQ(error, "");
      Program w(wild.network, wild.settings), m(mutant.network, mutant.settings);
      const std::size_t x = static_cast<std::size_t>(wild.network.indexOf("X"));
      bool xDiffers = false;
      for (std::uint64_t seed = 0; seed < 200; ++seed) {
        auto a = states(w, seed), b = states(m, seed);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t t = 0; t < a.size(); ++t) {
          EXPECT_EQ(b[t][x], fix[2] == '1') << "seed " << seed << " step " << t;
          xDiffers = xDiffers || a[t][x] != b[t][x];
          a[t][x] = b[t][x] = 0;
          ASSERT_EQ(a[t], b[t]) << "seed " << seed << " step " << t;
        }
      }
      EXPECT_TRUE(xDiffers) << "the fix must change X somewhere";
    }
  }
}

// A node that is already constant at the fixed value (and that no noise
// reaches): the fix changes no byte of any trace.
TEST(Conditions, FixingAConstantNodeChangesNoTrace) {
  Folder folder;
  const std::string path = folder.write(
      "const.bn", "A = Random\nK = True\nB = False\nA* = K and not B\nK* = True\nB* = A or B\n"
                  "@steps 20\n@noise A 0.2\n@noise B 0.1\n");
  for (const std::string &scheme : schemeNames()) {
    SCOPED_TRACE(scheme);
    std::string error;
    ModelRun wild = load(path, "--scheme " + scheme, error);
    ModelRun mutant = load(path, "--scheme " + scheme + " --fix K=1", error);
    ASSERT_EQ(error, "");
    Program w(wild.network, wild.settings), m(mutant.network, mutant.settings);
    for (std::uint64_t seed = 0; seed < 100; ++seed)
      ASSERT_EQ(renderRun(w, seed), renderRun(m, seed)) << "seed " << seed;
  }
}

// Lowest first: the model's own values and @fix lines, the settings file
// that names it, the command line; a fix wins over every initial value.
TEST(Conditions, FilesAndCommandLineInOrder) {
  const std::string dir = source + "/testsuite/data/conditions/";
  struct Row {
    const char *why, *file, *options;
    Pairs fixed, initial;
  } rows[] = {
      {"the model's own @fix", "fixed.bn", "", {{"B", "1"}}, {}},
      {"the settings file's fixes and values over the model's",
       "fixed-over.bn",
       "",
       {{"A", "1"}, {"B", "0"}},
       {{"C", "1"}}},
      {"the command line over both",
       "fixed-over.bn",
       "--fix B=1 --init C=0",
       {{"A", "1"}, {"B", "1"}},
       {{"C", "0"}}},
      {"a fix wins over --init, which then is not listed",
       "fixed.bn",
       "--init B=0,C=True",
       {{"B", "1"}},
       {{"C", "1"}}},
      {"every node at random, then the nodes named; the same value twice is one",
       "fixed-over.bn",
       "--init *=random --init C=0,C=False",
       {{"A", "1"}, {"B", "0"}},
       {{"*", "random"}, {"C", "0"}}},
      {"*=random replaces the settings file's values",
       "fixed-over.bn",
       "--init *=random",
       {{"A", "1"}, {"B", "0"}},
       {{"*", "random"}}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.why);
    std::string error;
    ModelRun run = load(dir + r.file, r.options, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(shown(run.fixed), r.fixed);
    EXPECT_EQ(shown(run.initial), r.initial);
    for (const Node &n : run.network.nodes) {
      bool fixed = false;
      for (const auto &[name, value] : r.fixed) {
        if (name != n.name)
          continue;
        fixed = true;
        ASSERT_TRUE(n.fixed && n.held && n.rule);
        EXPECT_EQ(*n.fixed, value == "1");
        EXPECT_EQ(n.rule->op, Expr::Op::Const);
        EXPECT_EQ(n.rule->value, value == "1");
      }
      if (!fixed) {
        EXPECT_FALSE(n.fixed || n.held) << n.name;
      }
    }
  }
  // A fixed node keeps the initial value it had, so that a Random one
  // still draws: A of fixed.bn is Random, fixed at 1 by fixed-over.bn.
  std::string error;
  ModelRun run = load(dir + "fixed-over.bn", "", error);
  EXPECT_EQ(run.network.nodes[0].init, Init::Random);
  Program p(run.network, run.settings);
  EXPECT_EQ(p.drawnAndFixed(), std::vector<std::uint32_t>{0});
  EXPECT_EQ(p.initial()[0], 1);
}

// '*' gives every node one start (0, 1 or random), then the nodes named
// take theirs, wherever '*' stands in the text; the settings file's own
// starts give way to '*' as a whole.
TEST(Conditions, EveryNodeStartsAtOneValueButTheNamed) {
  const std::string dir = source + "/testsuite/data/conditions/";
  struct Row {
    const char *why, *options;
    const char *starts; // A B C as F, T, R
    Pairs initial;
  } rows[] = {
      {"every node at 0 but one", "--init *=0,C=1", "FFT", {{"*", "0"}, {"C", "1"}}},
      {"every node at 1, the exception before '*'",
       "--init A=0,*=1",
       "FTT",
       {{"*", "1"}, {"A", "0"}}},
      {"every node at 1, the exception in a second option",
       "--init *=True --init C=random",
       "TTR",
       {{"*", "1"}, {"C", "random"}}},
      {"every node at random", "--init *=random", "RRR", {{"*", "random"}}},
      {"no '*': the file's starts stay", "--init A=1", "TFR", {{"A", "1"}}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.why);
    std::string error;
    ModelRun run = load(dir + "fixed.bn", r.options, error);
    ASSERT_EQ(error, "");
    std::string starts;
    for (const Node &n : run.network.nodes)
      starts += n.init == Init::False ? 'F' : n.init == Init::True ? 'T' : 'R';
    EXPECT_EQ(starts, r.starts);
    EXPECT_EQ(shown(run.initial), r.initial);
  }
}

TEST(Conditions, Refusals) {
  Folder folder;
  const std::string model = source + "/examples/cellcycle.bn";
  const std::string unknownFix =
      folder.write("unknown-fix.bn", "@model " + model + "\nCycD = True\n@fix Rbb 0\n");
  const std::string unknownInit =
      folder.write("unknown-init.bn", "@model " + model + "\n\nCyc = True\n");
  const std::string rule = folder.write("rule.bn", "@model " + model + "\nCycD* = Rb\n");
  struct Row {
    const char *why;
    std::string path, options, error;
  } rows[] = {
      {"an unknown node, by the case of its letters", model, "--fix cycd=0",
       "--fix names 'cycd', which is not a node of " + model + " (did you mean 'CycD'?)"},
      {"an unknown node, the first of the nearest in column order", model, "--init CycX=1",
       "--init names 'CycX', which is not a node of " + model + " (did you mean 'CycD'?)"},
      {"an unknown node with no name near it", model, "--init Zebrafish=1",
       "--init names 'Zebrafish', which is not a node of " + model},
      {"a bad initial value", model, "--init CycD=2",
       "--init: 'CycD=2': an initial value is 0, 1 or random (or False, True, Random)"},
      {"a fixed value is 0 or 1 only", model, "--fix CycD=True",
       "--fix: 'CycD=True': a node is fixed at 0 or 1"},
      {"a node fixed twice with two values, over two options", model, "--fix Rb=0 --fix E2F=1,Rb=1",
       "--fix gives 'Rb' two values, 0 and 1"},
      {"an initial value twice with two values", model, "--init Rb=random,Rb=0",
       "--init gives 'Rb' two values, random and 0"},
      {"'*' given two starts", model, "--init *=1 --init *=0",
       "--init gives '*' two values, 1 and 0"},
      {"--fix has no '*'", model, "--fix *=0", "--fix: '*=0': --fix names its nodes one by one"},
      {"no '='", model, "--init CycD", "--init: expected NODE=VALUE but found 'CycD'"},
      {"an empty item", model, "--fix CycD=0,", "--fix: expected NODE=VALUE but found ''"},
      {"no node before '='", model, "--fix =0", "--fix: expected NODE=VALUE but found '=0'"},
      {"a settings file's @fix of no node", unknownFix, "",
       unknownFix + ":3: @fix names 'Rbb', which is not a node"},
      {"a settings file's initial value of no node", unknownInit, "",
       unknownInit + ":3: initial value for 'Cyc', which is not a node"},
      {"a settings file still holds no rules", rule, "",
       rule + ":2: a file that names its model with @model holds only settings and initial values"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.why);
    std::string error;
    load(r.path, r.options, error);
    EXPECT_EQ(error, r.error);
  }
}

// Each run's start is one row of the file, drawn by weight: the rows'
// frequencies over many runs lie within five standard errors of the
// weights' shares, a row of weight 0 never starts, and the nodes outside
// the file keep their own starts.
TEST(StartFile, RowsDrawnByWeight) {
  std::string error;
  ModelRun run = load(source + "/examples/cellcycle.bn",
                      "--init-file testsuite/data/conditions/cellcycle-starts.csv", error);
  ASSERT_EQ(error, "");
  ASSERT_TRUE(run.network.starts);
  Program p(run.network, run.settings);
  Simulator sim(p);
  // The rows as CycD Rb E2F CycE, in the file's order; weights 0.5, 2, 0, 1.25.
  const std::vector<std::string> rows = {"1100", "0011", "1001", "0110"};
  const double shares[] = {0.5 / 3.75, 2 / 3.75, 0, 1.25 / 3.75};
  const int columns[] = {run.network.indexOf("CycD"), run.network.indexOf("Rb"),
                         run.network.indexOf("E2F"), run.network.indexOf("CycE")};
  const int p27 = run.network.indexOf("p27");
  const int runs = 20000;
  std::vector<int> seen(rows.size(), 0);
  for (int k = 0; k < runs; ++k) {
    FastRandom rng(static_cast<std::uint64_t>(k));
    sim.run(rng, [&](std::uint64_t, const std::uint8_t *s) {
      std::string start;
      for (int c : columns)
        start += s[c] ? '1' : '0';
      auto row = std::find(rows.begin(), rows.end(), start);
      EXPECT_NE(row, rows.end()) << start;
      if (row != rows.end())
        ++seen[static_cast<std::size_t>(row - rows.begin())];
      EXPECT_EQ(s[p27], 1) << "p27 starts as the model says";
      return false;
    });
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const double f = static_cast<double>(seen[r]) / runs;
    const double se = std::sqrt(shares[r] * (1 - shares[r]) / runs);
    EXPECT_NEAR(f, shares[r], 5 * se + 1e-12) << "row " << rows[r];
  }
}

// A settings file's @init-file (relative to its folder) is a table; the
// command line's file replaces it, and '*' replaces it as it replaces the
// settings file's other starts.
TEST(StartFile, SettingsFileAndCommandLine) {
  const std::string settings = source + "/testsuite/data/conditions/cellcycle-table.bn";
  struct Row {
    const char *why, *options;
    bool table;
    Pairs initial;
  } rows[] = {
      {"the settings file's table", "", true, {}},
      {"the command line's file instead",
       "--init-file testsuite/data/conditions/cellcycle-start.csv",
       false,
       {{"CycD", "1"}, {"p27", "0"}, {"Cdh1", "0"}}},
      {"'*' replaces the settings file's starts", "--init *=1", false, {{"*", "1"}}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.why);
    std::string error;
    ModelRun run = load(settings, r.options, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(run.network.starts.has_value(), r.table);
    EXPECT_EQ(shown(run.initial), r.initial);
    EXPECT_EQ(run.settings.steps, 25u);
  }
}

TEST(StartFile, Refusals) {
  Folder folder;
  const std::string model = source + "/examples/cellcycle.bn";
  struct Row {
    const char *why, *text;
    std::string error; // after the file's path
  } rows[] = {
      {"a node of no such name, with the nearest", "CycD,rb\n1,0\n",
       ":1: 'rb' in the header is not a node of the model (did you mean 'Rb'?)"},
      {"a column twice", "CycD,Rb,CycD\n1,0,1\n", ":1: 'CycD' is a column twice"},
      {"two weight columns", "weight,CycD,weight\n1,0,1\n", ":1: a second 'weight' column"},
      {"only a weight", "\nweight\n1\n", ":2: the header names no node"},
      {"a row too short", "CycD,Rb\n1,0\n1\n",
       ":3: expected 2 values, as in the header, but found 1"},
      {"a value that is no 0 or 1", "CycD,Rb\n1,True\n", ":2: 'True': a start value is 0 or 1"},
      {"a negative weight", "CycD,weight\n1,-1\n", ":2: '-1': a weight is a number of at least 0"},
      {"a weight without digits after the point", "CycD,weight\n1,1.\n",
       ":2: '1.': a weight is a number of at least 0"},
      {"an infinite weight", "CycD,weight\n1,1e999\n",
       ":2: '1e999': a weight is a number of at least 0"},
      {"every weight 0", "CycD,weight\n1,0\n0,0.0\n", ":2: every weight is 0"},
      {"weights adding past a double", "CycD,weight\n1,1e308\n0,1e308\n",
       ":2: the weights add up to more than a double holds"},
      {"a header and no state", "CycD,Rb\n\n",
       ":2: the file holds no start state below its header"},
      {"an empty file", "", ": the file holds no header of node names"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.why);
    ModelOptions o;
    o.path = model;
    o.initFile = folder.write("starts.csv", r.text);
    ModelRun run;
    std::string error;
    EXPECT_FALSE(smc::cli::loadRun(o, run, error));
    EXPECT_EQ(error, *o.initFile + r.error);
  }
  ModelOptions o;
  o.path = model;
  o.initFile = folder.path + "/none.csv";
  ModelRun run;
  std::string error;
  EXPECT_FALSE(smc::cli::loadRun(o, run, error));
  EXPECT_EQ(error, *o.initFile + ": cannot read the start states: No such file or directory");
}

} // namespace
