// The C++ reader against the shared table of model-reader cases: every
// good text gives exactly the expected dump, every bad one exactly the
// expected line and message, and the writer's text of every good one reads
// back the same. The Python reader runs the same table
// (testsuite/sim/test_bn_cases.py).
#include <gtest/gtest.h>

#include "BnReader.h"
#include "BnWriter.h"
#include "CaseTable.h"
#include "BnFile.h"
#include "Dump.h"

namespace {

using namespace smc::engine;

TEST(BnCases, EveryCaseGivesItsResult) {
  std::string problem;
  std::vector<smc::test::BnCase> cases = smc::test::loadBnCases(SMC_BN_CASES, problem);
  ASSERT_TRUE(problem.empty()) << problem;
  ASSERT_GE(cases.size(), 100u);
  for (const smc::test::BnCase &c : cases) {
    SCOPED_TRACE(c.why);
    ReadResult r = readBn(c.text);
    if (c.ok && r.modelFile) {
      // A settings-only file: what it names, then its settings.
      EXPECT_EQ("@model " + r.modelFile->path + "\n" + dumpNetwork(r.network), c.dump);
      EXPECT_TRUE(r.network.nodes.empty());
    } else if (c.ok) {
      ASSERT_FALSE(r.error) << r.error->line << ": " << r.error->message;
      EXPECT_EQ(dumpNetwork(r.network), c.dump);
      // The writer's text reads back as the same network.
      ReadResult again = readBn(writeBn(r.network));
      ASSERT_FALSE(again.error) << writeBn(r.network);
      EXPECT_EQ(dumpNetwork(again.network), c.dump);
    } else {
      ASSERT_TRUE(r.error) << dumpNetwork(r.network);
      EXPECT_FALSE(r.modelFile);
      EXPECT_EQ(r.error->line, c.line);
      EXPECT_EQ(r.error->message, c.message);
    }
  }
}

// The lines the reader records for every node, which messages of later
// stages (and other readers' cross-checks) use.
TEST(BnReader, RecordsTheLinesOfValuesAndRules) {
  ReadResult r = readBn("# x\nB* = A\nA = True\n\nB = False\n");
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.network.nodes.size(), 2u);
  EXPECT_EQ(r.network.nodes[0].name, "A");
  EXPECT_EQ(r.network.nodes[0].valueLine, 3);
  EXPECT_EQ(r.network.nodes[0].ruleLine, 0);
  EXPECT_EQ(r.network.nodes[1].valueLine, 5);
  EXPECT_EQ(r.network.nodes[1].ruleLine, 2);
}

// What the loader needs of a settings-only file: the line of @model and of
// every per-node rate, whose node it checks against the named model.
TEST(BnReader, RecordsTheLinesOfAModelReference) {
  ReadResult r = readBn("@noise A 0.5\n\n@model m.bnet\n@noise 0.1\n@noise B 1\n");
  ASSERT_FALSE(r.error) << r.error->message;
  ASSERT_TRUE(r.modelFile);
  EXPECT_EQ(r.modelFile->path, "m.bnet");
  EXPECT_EQ(r.modelFile->line, 3);
  EXPECT_EQ(r.modelFile->noiseLines, (std::map<std::string, int>{{"A", 1}, {"B", 5}}));
  EXPECT_EQ(r.network.settings.noise, 0.1);
  EXPECT_FALSE(readBn("A = True\n").modelFile);
}

TEST(BnReader, FileThatCannotBeRead) {
  ReadResult r = readBnFile("/nonexistent/model.bn");
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->line, 0);
  EXPECT_EQ(r.error->message, "cannot read the model: No such file or directory");
  r = readBnFile("/");
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->message, "cannot read the model: Is a directory");
}

// The value syntax that the command line's overrides share with the file.
TEST(BnReader, SettingValues) {
  struct Row {
    const char *text;
    bool steps, probability;
    const char *why;
  };
  const Row rows[] = {
      {"0", true, true, "zero is both"},
      {"1", true, true, "one is both"},
      {"9223372036854775807", true, false, "the largest horizon"},
      {"9223372036854775808", false, false, "one beyond"},
      {"18446744073709551616", false, false, "beyond 64 bits"},
      {"0.5", false, true, "a fraction"},
      {".5", false, true, "no leading digit"},
      {"5.", false, false, "no digit after the point"},
      {"1e-3", false, true, "an exponent"},
      {"1E+0", false, true, "upper case, signed exponent"},
      {"", false, false, "empty"},
      {" 1", false, false, "a blank"},
      {"+1", false, false, "a sign"},
      {"1.0000000000000002", false, false, "just above 1"},
      {"1.00000000000000001", false, true, "rounds to 1"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.why);
    std::uint64_t steps = 7;
    double p = 7;
    EXPECT_EQ(parseSteps(row.text, steps), row.steps);
    EXPECT_EQ(parseProbability(row.text, p), row.probability);
  }
  std::uint64_t steps = 0;
  ASSERT_TRUE(parseSteps("0042", steps));
  EXPECT_EQ(steps, 42u);
  double p = 0;
  ASSERT_TRUE(parseProbability("0.1", p));
  EXPECT_EQ(p, 0.1);
}

// repr() of floats, as the dump writes noise rates; values from CPython 3.11.
TEST(Dump, FloatsAsReprWritesThem) {
  const std::pair<double, const char *> rows[] = {
      {0.0, "0.0"},     {1.0, "1.0"},       {0.5, "0.5"},       {0.1, "0.1"},
      {0.0001, "0.0001"}, {0.00001, "1e-05"}, {1.5e-7, "1.5e-07"}, {0.30000000000000004, "0.30000000000000004"},
      {123.25, "123.25"}, {1e16, "1e+16"},    {1e15, "1000000000000000.0"}, {5e-324, "5e-324"},
  };
  for (const auto &[x, text] : rows)
    EXPECT_EQ(pyFloatRepr(x), text);
}

} // namespace
