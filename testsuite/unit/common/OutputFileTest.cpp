// OutputFile and the standard-output check: a target stays as it was until
// its new file is complete, takes the old mode, is left alone when a write
// (or the other output of the group) fails; the outputs written in place;
// sameFile; finishStdout's status and line. A write is made to fail by the
// file-size limit (RLIMIT_FSIZE, EFBIG), which needs no special file system.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "OutputFile.h"

namespace {

class OutputFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/smc-outputfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::system(("chmod -R u+w '" + dir + "'; rm -rf '" + dir + "'").c_str());
  }
  std::string put(const std::string &name, const std::string &content, mode_t mode = 0644) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), mode);
    return path;
  }
  static std::string contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in the folder, sorted: no new file may be left behind.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    DIR *d = opendir(dir.c_str());
    while (dirent *e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        out.push_back(e->d_name);
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string dir;
};

// Lowers the file-size limit for its lifetime, so that a write past it
// fails with EFBIG (SIGXFSZ ignored).
class SizeLimit {
public:
  explicit SizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lower = saved_;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~SizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_);
  }

private:
  rlimit saved_;
  void (*old_)(int);
};

mode_t modeOf(const std::string &path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 ? s.st_mode & 07777 : 0;
}

TEST_F(OutputFileTest, TheTargetChangesOnlyWhenTheNewFileIsComplete) {
  // A target that exists (its mode kept, whatever the umask) and one that
  // does not (made as fopen makes it).
  const mode_t mask = umask(022);
  umask(mask);
  struct Case {
    const char *name;
    bool exists;
    mode_t mode;   // of the old file
    mode_t expect; // of the result
  } cases[] = {
      {"new.csv", false, 0, static_cast<mode_t>(0666 & ~mask)},
      {"old.csv", true, 0640, 0640},
      {"tool.sh", true, 0751, 0751},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    if (c.exists)
      put(c.name, "old contents\n", c.mode);
    smc::OutputFile out;
    ASSERT_EQ(out.open(path), 0);
    EXPECT_FALSE(out.inPlace());
    EXPECT_TRUE(out.write("new contents\n"));
    // Until the commit, the target is as it was.
    EXPECT_EQ(access(path.c_str(), F_OK) == 0, c.exists);
    if (c.exists) {
      EXPECT_EQ(contents(path), "old contents\n");
    }
    EXPECT_EQ(smc::commitAll({&out}), std::nullopt);
    EXPECT_EQ(contents(path), "new contents\n");
    EXPECT_EQ(modeOf(path), c.expect);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"new.csv", "old.csv", "tool.sh"}));
}

TEST_F(OutputFileTest, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
  const std::string path = put("keep.csv", "old\n");
  smc::OutputFile out;
  ASSERT_EQ(out.open(path), 0);
  {
    SizeLimit limit(4096);
    out.write(std::string(20000, 'x'));
    const std::optional<smc::OutputFailure> failed = smc::commitAll({&out});
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->index, 0u);
    EXPECT_EQ(failed->error, EFBIG);
  }
  EXPECT_EQ(contents(path), "old\n");
  EXPECT_EQ(names(), std::vector<std::string>{"keep.csv"});
}

TEST_F(OutputFileTest, OneFailingOutputOfAGroupKeepsEveryOldFile) {
  // The trace is complete, the drawing fails: neither is replaced.
  const std::string trace = put("t.csv", "old trace\n");
  const std::string svg = put("t.svg", "old drawing\n");
  smc::OutputFile a, b;
  ASSERT_EQ(a.open(trace), 0);
  ASSERT_EQ(b.open(svg), 0);
  a.write("new trace\n");
  {
    SizeLimit limit(4096);
    b.write(std::string(20000, 'x'));
    const std::optional<smc::OutputFailure> failed = smc::commitAll({&a, &b});
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->index, 1u);
  }
  EXPECT_EQ(contents(trace), "old trace\n");
  EXPECT_EQ(contents(svg), "old drawing\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"t.csv", "t.svg"}));
}

TEST_F(OutputFileTest, AnOutputGivenUpOnIsRemoved) {
  const std::string path = put("t.csv", "old\n");
  {
    smc::OutputFile out;
    ASSERT_EQ(out.open(path), 0);
    out.write("half");
    // Destroyed without a commit, as when the command fails before.
  }
  smc::OutputFile never; // never opened: no output, nothing to do
  EXPECT_EQ(smc::commitAll({&never}), std::nullopt);
  EXPECT_EQ(contents(path), "old\n");
  EXPECT_EQ(names(), std::vector<std::string>{"t.csv"});
}

TEST_F(OutputFileTest, WhatIsNotARegularFileIsWrittenInPlace) {
  // A symbolic link stays a link, and the file it names is written; a
  // device is written as it is.
  const std::string target = put("real.csv", "old\n");
  const std::string link = dir + "/link.csv";
  ASSERT_EQ(symlink("real.csv", link.c_str()), 0);
  smc::OutputFile out;
  ASSERT_EQ(out.open(link), 0);
  EXPECT_TRUE(out.inPlace());
  out.write("new\n");
  EXPECT_EQ(smc::commitAll({&out}), std::nullopt);
  struct stat s;
  ASSERT_EQ(lstat(link.c_str(), &s), 0);
  EXPECT_TRUE(S_ISLNK(s.st_mode));
  EXPECT_EQ(contents(target), "new\n");

  smc::OutputFile device;
  ASSERT_EQ(device.open("/dev/null"), 0);
  EXPECT_TRUE(device.inPlace());
  device.write("gone\n");
  EXPECT_EQ(smc::commitAll({&device}), std::nullopt);
  EXPECT_EQ(names(), (std::vector<std::string>{"link.csv", "real.csv"}));
}

TEST_F(OutputFileTest, AFolderThatTakesNoNewFile) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root may write any folder (the end-to-end tests use a read-only mount)";
  // The existing file is written in place; a new one cannot be made.
  const std::string path = put("t.csv", "old\n");
  ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
  smc::OutputFile out;
  ASSERT_EQ(out.open(path), 0);
  EXPECT_TRUE(out.inPlace());
  out.write("new\n");
  EXPECT_EQ(smc::commitAll({&out}), std::nullopt);
  EXPECT_EQ(contents(path), "new\n");
  smc::OutputFile fresh;
  EXPECT_EQ(fresh.open(dir + "/fresh.csv"), EACCES);
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(names(), std::vector<std::string>{"t.csv"});
}

TEST_F(OutputFileTest, AFileThatMayNotBeWrittenIsRefusedThoughItsFolderMayBe) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root may write any file";
  const std::string path = put("locked.csv", "old\n", 0444);
  smc::OutputFile out;
  EXPECT_EQ(out.open(path), EACCES);
  EXPECT_EQ(contents(path), "old\n");
  EXPECT_EQ(names(), std::vector<std::string>{"locked.csv"});
}

TEST_F(OutputFileTest, OpenErrors) {
  smc::OutputFile out;
  EXPECT_EQ(out.open(dir + "/missing/t.csv"), ENOENT);
  EXPECT_EQ(out.open(""), ENOENT);
  EXPECT_EQ(out.open(dir), EISDIR);
  EXPECT_TRUE(names().empty());
}

TEST_F(OutputFileTest, SameFile) {
  const std::string a = put("a.bn", "A = True\n");
  const std::string b = put("b.bn", "A = True\n");
  ASSERT_EQ(link(a.c_str(), (dir + "/hard.bn").c_str()), 0);
  ASSERT_EQ(symlink("a.bn", (dir + "/soft.bn").c_str()), 0);
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  struct Case {
    std::string other;
    bool same;
    const char *why;
  } cases[] = {
      {a, true, "the path itself"},
      {dir + "/sub/../a.bn", true, "another spelling"},
      {dir + "/hard.bn", true, "a hard link: the same inode"},
      {dir + "/soft.bn", true, "a symbolic link to it"},
      {b, false, "another file of the same contents"},
      {dir + "/none.bn", false, "a file that does not exist"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(smc::sameFile(c.other, a), c.same) << c.why;
}

// finishStdout in a child whose standard output is the given file, after
// writing through std::cout (watched) or stdio alone: the status it
// returns and what it wrote on standard error.
struct Finished {
  int status;
  std::string err;
};
Finished finishIn(const char *output, bool watched, int status, int errorStatus) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0)
    return {-1, "pipe"};
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(output, O_WRONLY);
    dup2(fd, STDOUT_FILENO);
    dup2(pipeFds[1], STDERR_FILENO);
    if (watched) {
      smc::watchStdout("prog");
      std::cout << "a result" << std::endl << "and the rest\n";
    } else {
      smc::nameStdout("prog");
      std::fputs("a result\n", stdout);
    }
    _exit(smc::finishStdout(status, errorStatus));
  }
  close(pipeFds[1]);
  std::string err;
  char buf[256];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
    err.append(buf, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int raw = 0;
  waitpid(child, &raw, 0);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err};
}

TEST(FinishStdout, ALostResultIsAnErrorAndAReportedErrorKeepsItsStatus) {
  const std::string lost = "prog: write error: No space left on device\n";
  struct Case {
    const char *output;
    bool watched;
    int status, errorStatus;
    int expect;
    std::string err;
    const char *why;
  } cases[] = {
      {"/dev/null", true, 0, 1, 0, "", "everything written: the status stays"},
      {"/dev/null", true, 3, 1, 3, "", "a status that is a result stays too"},
      {"/dev/full", true, 0, 1, 1, lost, "std::cout lost its lines (the reason kept)"},
      {"/dev/full", true, 3, 1, 1, lost, "an undecided run whose lines were lost"},
      {"/dev/full", true, 1, 1, 1, "", "an error already reported: no second line"},
      {"/dev/full", false, 0, 2, 2, lost, "stdio alone, the program's own error status"},
      {"/dev/full", false, 2, 2, 2, "", "stdio alone, an error already reported"},
  };
  for (const Case &c : cases) {
    const Finished f = finishIn(c.output, c.watched, c.status, c.errorStatus);
    EXPECT_EQ(f.status, c.expect) << c.why;
    EXPECT_EQ(f.err, c.err) << c.why;
  }
}

} // namespace
