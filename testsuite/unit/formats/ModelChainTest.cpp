// Chains of settings files: a .bn file that names its model with @model
// may name another settings file, each file's settings going over those of
// the file it names; a chain that leads back to one of its files is
// refused on the line that closes the loop, and the files an output must
// not replace are every file of the chain.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Formats.h"

namespace {

using namespace smc::engine;
using namespace smc::engine::formats;

struct Folder {
  std::string dir;
  Folder() {
    // One folder per test: CTest runs the tests of this file side by side.
    dir = testing::TempDir() + "model_chain_" +
          testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "sub");
  }
  std::string write(const std::string &name, const std::string &text) const {
    std::ofstream(dir + name) << text;
    return dir + name;
  }
};

TEST(ModelChain, SettingsGoOverTheFileTheyName) {
  Folder f;
  f.write("sub/m.bnet", "A, !A\nB, A\nC, B\n");
  f.write("sub/mid.bn", "@model m.bnet\n@steps 4\n@scheme async\nA = True\n@fix B 0\n");
  const std::string top = f.write("top.bn", "@model sub/mid.bn\n@steps 9\nA = False\nC = True\n");
  ReadResult r = readModelFile(top);
  ASSERT_TRUE(r.ok()) << r.error->text();
  const Settings &s = r.net.settings;
  EXPECT_EQ(s.steps, 9ul) << "the outer file's horizon wins";
  EXPECT_EQ(s.scheme, Scheme::Async) << "what the outer file leaves unset comes from the inner";
  EXPECT_EQ(s.fix, (std::map<std::string, bool>{{"B", false}}));
  EXPECT_EQ(s.init, (std::map<std::string, Init>{{"A", Init::False}, {"C", Init::True}}));
  ASSERT_EQ(r.net.nodes.size(), 3u);
  EXPECT_EQ(r.net.nodes[0].init, Init::False);
  EXPECT_EQ(r.net.nodes[1].init, Init::Random);
  EXPECT_EQ(r.net.nodes[2].init, Init::True);

  const std::string text = "@model sub/mid.bn\n@steps 9\n";
  EXPECT_EQ(modelInputs(top, text, Format::Bn),
            (std::vector<std::string>{top, f.dir + "sub/mid.bn", f.dir + "sub/m.bnet"}));
}

TEST(ModelChain, RefusesLoopsAndReportsEveryFileOnTheWay) {
  Folder f;
  f.write("bad.bnet", "A, !B\nA, B\n");
  f.write("to-bad.bn", "@model bad.bnet\n");
  f.write("b.bn", "# back to a\n@model a.bn\n");
  f.write("sub/c.bn", "@model ../a.bn\n");
  struct Row {
    const char *why, *name, *text;
    std::string error;
    std::size_t inputs; // the files modelInputs lists, up to the one that closes a loop
  } rows[] = {
      {"a file naming itself", "self.bn", "@steps 2\n@model self.bn\n",
       f.dir + "self.bn:2: @model names " + f.dir +
           "self.bn, which is this file: a loop of "
           "@model files",
       2},
      {"a loop of two", "a.bn", "@model b.bn\n",
       f.dir + "a.bn:1: " + f.dir + "b.bn:2: @model names " + f.dir + "a.bn, which is the file " +
           f.dir + "a.bn that led here: a loop of @model files",
       3},
      {"a loop through another folder, found by the file and not the path", "a.bn",
       "@model sub/c.bn\n",
       f.dir + "a.bn:1: " + f.dir + "sub/c.bn:1: @model names " + f.dir +
           "sub/../a.bn, which is the file " + f.dir + "a.bn that led here: a loop of @model files",
       3},
      {"an error at the chain's end", "top.bn", "@model to-bad.bn\n",
       f.dir + "top.bn:1: " + f.dir + "to-bad.bn:1: " + f.dir +
           "bad.bnet:2: second rule for 'A' (the first is on line 1)",
       3},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.why);
    const std::string path = f.write(r.name, r.text);
    ReadResult read = readModelFile(path);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error->text(), r.error);
    EXPECT_EQ(modelInputs(path, r.text, Format::Bn).size(), r.inputs);
  }
}

// A chain longer than the limit is refused, one a file shorter is read.
TEST(ModelChain, BoundsItsLength) {
  Folder f;
  f.write("n0.bnet", "A, !A\n");
  for (int k = 1; k <= 65; ++k)
    f.write("n" + std::to_string(k) + ".bn",
            "@model n" + std::to_string(k - 1) + (k == 1 ? ".bnet\n" : ".bn\n"));
  EXPECT_TRUE(readModelFile(f.dir + "n64.bn").ok());
  ReadResult r = readModelFile(f.dir + "n65.bn");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error->text().find("more than 64 settings files in a chain of @model"),
            std::string::npos)
      << r.error->text();
}

} // namespace
