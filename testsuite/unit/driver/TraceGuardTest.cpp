// The check that no trace names an input: the ways in which two names can
// name one file (the same text, another spelling of the path, a symbolic
// link, a hard link, a folder on the way, a checker found on PATH), and
// the names that must pass.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "TraceGuard.h"

namespace {

// A scratch folder, made the current folder for the test's lifetime.
struct Scratch {
  std::string root;
  std::string previous;
  Scratch() {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/smc-traceguard.XXXXXX";
    root = mkdtemp(folder);
    char here[4096];
    previous = getcwd(here, sizeof here);
    EXPECT_EQ(chdir(root.c_str()), 0);
  }
  // Leaves the folder before deleting it, so that the process is not left with a current folder
  // that no longer exists.
  ~Scratch() {
    EXPECT_EQ(chdir(previous.c_str()), 0);
    std::system(("rm -rf '" + root + "'").c_str());
  }
};

void write(const std::string &path) { std::ofstream(path) << "x\n"; }

TEST(TraceGuard, RefusesEveryNameOfAnInputAndPassesOthers) {
  Scratch scratch;
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_EQ(mkdir("bin", 0755), 0);
  // The folder bin has to exist by now, because opening a file does not create its folder. The
  // contents do not matter, only which file a name leads to.
  for (const char *file : {"tests.txt", "model.py", "prop.bltl", "bin/check"})
    write(file);
  ASSERT_EQ(chmod("bin/check", 0755), 0);
  ASSERT_EQ(symlink("prop.bltl", "plink"), 0);
  // here points to the scratch folder itself, so here/prop.bltl and prop.bltl are one file.
  ASSERT_EQ(symlink(".", "here"), 0);
  ASSERT_EQ(link("model.py", "mhard"), 0);
  const char *path = std::getenv("PATH");
  // Copied before setenv below, which may invalidate the pointer from getenv.
  const std::string saved = path != nullptr ? path : "";
  // PATH holds only the scratch bin while the guard is built, so the bare name check can be found
  // nowhere else. It is restored before the checks, so the guard must have settled the checker's
  // file at construction; the scratch folder's removal also needs the usual PATH to find rm.
  setenv("PATH", (scratch.root + "/bin").c_str(), 1);
  smc::Args args;
  args.model = "model.py";
  args.checker = "check";
  args.property = "prop.bltl";
  const smc::TraceGuard guard("tests.txt", args);
  setenv("PATH", saved.c_str(), 1);

  struct Case {
    std::string trace;
    std::string what; // empty: passes
    const char *why;
  } cases[] = {
      {"tests.txt", "test file", "the test file by its name"},
      {"model.py", "model file", "the model by its name"},
      {"prop.bltl", "property file", "swapped property and trace"},
      {"./prop.bltl", "property file", "another spelling of the same path"},
      {scratch.root + "/prop.bltl", "property file", "the absolute path"},
      {"sub/../prop.bltl", "property file", "a path through a folder and back"},
      {"here/prop.bltl", "property file", "a path through a linked folder"},
      {"plink", "property file", "a symbolic link to the property, written through"},
      {"mhard", "model file", "a hard link: the same inode under another name"},
      {"bin/check", "checker", "the checker that PATH finds for a bare name"},
      {"trace", "", "a new file"},
      {"sub/prop.bltl", "", "the same name in another folder"},
      {"check", "", "the bare checker name in the current folder is not the checker"},
      {"nofolder/trace", "", "a trace in a folder that does not exist"},
  };
  for (const Case &c : cases) {
    // The message repeats the trace as it was given, not the path it resolves to: here/prop.bltl
    // is reported under that spelling.
    const std::string expected =
        c.what.empty() ? "" : "Error: trace file is also the " + c.what + ": " + c.trace;
    EXPECT_EQ(guard.check(c.trace), expected) << c.why;
  }
}

// None of the inputs is created here, so there is no inode to compare and a match has to come from
// the path alone. ./missing.py must therefore be recognised as missing.py by its normalised
// spelling.
TEST(TraceGuard, AMissingInputStillClaimsItsPath) {
  Scratch scratch;
  smc::Args args;
  args.model = "missing.py";
  args.checker = "/no/such/checker";
  args.property = "prop";
  const smc::TraceGuard guard("tests.txt", args);
  EXPECT_EQ(guard.check("./missing.py"), "Error: trace file is also the model file: ./missing.py")
      << "a simulator writing there would make the model";
  EXPECT_EQ(guard.check("/no/such/checker"),
            "Error: trace file is also the checker: /no/such/checker")
      << "a checker named by a path is that path, found or not";
  // Shows that missing inputs do not make the guard refuse every name that does not exist yet.
  EXPECT_EQ(guard.check("trace"), "");
}

} // namespace
