// Per-worker trace names: the prefix goes in front of the file-name part,
// so that a folder part keeps naming the same folder.
#include <gtest/gtest.h>

#include "Interpreters.h"
#include "Tools.h"

namespace {

TEST(WorkerTraceName, PrefixesTheFileNamePart) {
  struct Case {
    const char *trace;
    const char *prefix;
    const char *expected;
    const char *why;
  } cases[] = {
      {"trace.txt", "_0", "_0trace.txt", "no folder part: the whole name"},
      {"out/trace.txt", "_0", "out/_0trace.txt", "relative folder kept"},
      {"/tmp/a/b/t", "_12", "/tmp/a/b/_12t", "absolute path, two-digit thread"},
      {"out/", "_3", "out/_3", "a name ending in / gets the prefix as its file name"},
      {"/t", "_r2t0", "/_r2t0t", "root folder"},
      {"", "_1", "_1", "empty trace argument"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(smc::workerTraceName(c.trace, c.prefix), c.expected) << c.why;
}

TEST(WorkerTraceName, QuotedInCommandsLikeAnyOtherName) {
  const Interpreters onPath({"python"});
  EXPECT_EQ(smc::simulatorCommand("m.py", smc::workerTraceName("my dir/t", "_0")).text,
            "python m.py 'my dir/_0t'");
  EXPECT_EQ(smc::checkerCommand("./chk", "p", smc::workerTraceName("a;b/t", "_1")).text,
            "./chk p 'a;b/_1t'");
}

} // namespace
