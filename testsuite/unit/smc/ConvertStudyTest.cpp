// The convert study's conditions: a settings file's @fix lines and initial
// values, --fix and --init, written into the target so that the converted
// file runs as the mutant (seed by seed where the format keeps the draws,
// in distribution otherwise), or refused in one line where the format
// cannot hold them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "ConvertStudy.h"
#include "Folder.h"
#include "SimulateStudy.h"

namespace smc::cli {
namespace {

const std::string examples = std::string(SMC_SOURCE_DIR) + "/examples/";

engine::formats::FileWriter toFile = [](const std::string &path, const std::string &text) {
  std::ofstream(path) << text;
  return std::optional<std::string>();
};

std::vector<Condition> conditions(const std::string &text, bool fix) {
  std::vector<Condition> out;
  std::string error;
  if (!text.empty()) {
    EXPECT_TRUE(parseConditions(text, fix, out, error)) << error;
  }
  return out;
}

// Runs seeds 1..runs of a model (or the model under conditions) for steps.
SimulateResult runs(const std::string &path, std::uint64_t n, std::uint64_t steps,
                    engine::Scheme scheme, const std::string &fix = "",
                    const std::string &init = "") {
  SimulateRequest r;
  r.model.path = path;
  r.model.steps = steps;
  r.model.scheme = scheme;
  r.model.fix = conditions(fix, true);
  r.model.init = conditions(init, false);
  r.seed = "1";
  r.runs = n;
  SimulateResult out;
  std::string error;
  EXPECT_TRUE(simulateModel(r, out, error)) << error;
  return out;
}

// The fraction of runs in which node is on at some step.
double reached(const SimulateResult &res, const std::string &node) {
  std::size_t c = 0;
  while (c < res.nodes.size() && res.nodes[c] != node)
    ++c;
  EXPECT_LT(c, res.nodes.size());
  std::size_t hits = 0;
  for (const SimulatedRun &run : res.runs)
    for (std::uint64_t t = 0; t <= res.steps; ++t)
      if (run.at(t, c, res.nodes.size())) {
        ++hits;
        break;
      }
  return static_cast<double>(hits) / static_cast<double>(res.runs.size());
}

std::string convertTo(const std::string &in, const std::string &out, const std::string &fix,
                      const std::string &init, std::string *error = nullptr) {
  ConvertRequest r;
  r.model.path = in;
  r.output = out;
  r.model.fix = conditions(fix, true);
  r.model.init = conditions(init, false);
  if (out.size() > 4 && out.substr(out.size() - 4) == ".txt")
    r.to = engine::formats::Format::BoolNet;
  ConvertResult result;
  std::string why;
  const bool ok = convertModel(r, nullptr, toFile, result, why);
  if (error)
    *error = ok ? "" : why;
  else
    EXPECT_TRUE(ok) << why;
  return result.text;
}

// Where the target keeps the conditions without changing any draw (.bn's
// @fix lines; SBML's constant species for a node that does not start at
// random), the converted file's runs are the mutant's, seed by seed.
TEST(ConvertStudy, TheConvertedFileRunsAsTheMutant) {
  Folder folder;
  const std::string tlgl = examples + "tlgl.sbml", cellcycle = examples + "cellcycle.bn";
  const std::string up = folder.write("up.bn", "@model " + tlgl + "\n@fix MCL1 1\n");
  const std::string upInit =
      folder.write("up-init.bn", "@model " + tlgl + "\n@fix MCL1 1\nCD45 = True\nIL15 = False\n");
  struct Row {
    std::string in, fix, init, out;
    engine::Scheme scheme;
  };
  const Row rows[] = {
      {up, "", "", "a.bn", engine::Scheme::Async},
      {up, "", "", "a.sbml", engine::Scheme::Async},
      {upInit, "", "", "b.bn", engine::Scheme::Async},
      {upInit, "", "", "b.sbml", engine::Scheme::Single},
      {tlgl, "MCL1=1,FLIP=0", "CD45=1", "c.bn", engine::Scheme::Async},
      {tlgl, "MCL1=1,FLIP=0", "CD45=1,IL15=0", "c.sbml", engine::Scheme::Sync},
      {upInit, "MCL1=0", "", "d.sbml", engine::Scheme::Async}, // the command line wins
      {cellcycle, "CycD=1", "*=random", "e.bn", engine::Scheme::Async},
      {cellcycle, "CycB=0", "", "f.sbml", engine::Scheme::Async},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.out);
    const std::string out = folder.at(row.out);
    convertTo(row.in, out, row.fix, row.init);
    const SimulateResult mutant = runs(row.in, 30, 25, row.scheme, row.fix, row.init);
    const SimulateResult converted = runs(out, 30, 25, row.scheme);
    ASSERT_EQ(mutant.nodes, converted.nodes);
    for (std::size_t k = 0; k < mutant.runs.size(); ++k)
      ASSERT_EQ(mutant.runs[k].states, converted.runs[k].states) << "seed " << k + 1;
    // The wild type runs otherwise.
    const SimulateResult wild = runs(row.in == cellcycle ? cellcycle : tlgl, 30, 25, row.scheme);
    bool differs = false;
    for (std::size_t k = 0; k < wild.runs.size(); ++k)
      differs = differs || wild.runs[k].states != converted.runs[k].states;
    EXPECT_TRUE(differs);
  }
}

// .bnet and BoolNet text hold no initial values, so their own wild type
// differs from the SBML one; the converted mutant runs as that wild type
// with the fix applied at run time, in distribution (a fixed node's rule
// is its constant), and not as the wild type: T-LGL's MCL1 over-expression
// lowers apoptosis.
TEST(ConvertStudy, TextFormatsHoldTheFixAsAConstant) {
  Folder folder;
  const std::string tlgl = examples + "tlgl.sbml";
  const std::string up = folder.write("up.bn", "@model " + tlgl + "\n@fix MCL1 1\n");
  for (const char *target : {"up.bnet", "up.txt"}) {
    SCOPED_TRACE(target);
    const std::string mutantFile = folder.at(target);
    const std::string wildFile = folder.at(std::string("wild-") + target);
    const std::string text = convertTo(up, mutantFile, "", "");
    EXPECT_NE(text.find("\nMCL1, 1\n"), std::string::npos);
    convertTo(tlgl, wildFile, "", "");
    const std::uint64_t n = 3000;
    const double mutant = reached(runs(mutantFile, n, 20, engine::Scheme::Async), "Apoptosis");
    const double fixedAtRun =
        reached(runs(wildFile, n, 20, engine::Scheme::Async, "MCL1=1"), "Apoptosis");
    const double wild = reached(runs(wildFile, n, 20, engine::Scheme::Async), "Apoptosis");
    // Two estimates of one probability from 3000 runs each: within 0.05
    // (more than five standard deviations); the wild type lies beyond.
    EXPECT_NEAR(mutant, fixedAtRun, 0.05);
    EXPECT_GT(wild - mutant, 0.1) << wild << " " << mutant;
  }
}

TEST(ConvertStudy, Refusals) {
  Folder folder;
  const std::string tlgl = examples + "tlgl.sbml";
  const std::string init = folder.write("init.bn", "@model " + tlgl + "\nCD45 = True\n");
  // A weighted table of two start states, named by a settings file.
  folder.write("starts.csv", "CD45,IL15,weight\n1,0,1\n0,1,3\n");
  const std::string table =
      folder.write("table.bn", "@model " + tlgl + "\n@init-file starts.csv\n");
  struct Row {
    std::string in, out, fix, init, error;
  };
  const Row rows[] = {
      {init, "a.bnet", "", "",
       folder.at("a.bnet") + ": cannot write the initial values CD45=1: .bnet holds none (convert "
                             "to .bn or SBML-qual, or run the model with --init)"},
      {tlgl, "b.txt", "", "CD45=1,IL15=random",
       folder.at("b.txt") +
           ": cannot write the initial values CD45=1,IL15=random: BoolNet text "
           "holds none (convert to .bn or SBML-qual, or run the model with --init)"},
      {tlgl, "c.bnet", "", "*=random",
       folder.at("c.bnet") + ": cannot write the initial values *=random: .bnet holds none "
                             "(convert to .bn or SBML-qual, or run the model with --init)"},
      {tlgl, "d.sbml", "MCL2=1", "",
       "--fix names 'MCL2', which is not a node of " + tlgl + " (did you mean 'MCL1'?)"},
      {tlgl, "e.bn", "MCL1=1", "MCL1=0,CD45=1,CD45=0", "--init gives 'CD45' two values, 1 and 0"},
      {table, "g.bn", "", "",
       folder.at("g.bn") + ": cannot write a table of 2 start states: .bn holds one start (name "
                           "the table with @init-file in a settings file, or run the model with "
                           "--init-file)"},
      {table, "h.sbml", "MCL1=1", "",
       folder.at("h.sbml") + ": cannot write a table of 2 start states: SBML-qual holds one "
                             "start (name the table with @init-file in a settings file, or run "
                             "the model with --init-file)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.out);
    std::string error;
    convertTo(row.in, folder.at(row.out), row.fix, row.init, &error);
    EXPECT_EQ(error, row.error);
    EXPECT_NE(::access(folder.at(row.out).c_str(), F_OK), 0) << "nothing is written";
  }
  // A fix alone goes into every format, and a fixed node's own start is no
  // initial condition.
  std::string error;
  convertTo(tlgl, folder.at("f.bnet"), "MCL1=1", "MCL1=0", &error);
  EXPECT_EQ(error, "");
}

} // namespace
} // namespace smc::cli
