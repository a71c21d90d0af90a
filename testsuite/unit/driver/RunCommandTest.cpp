// runCommand: the program of the argument vector is started directly (no
// shell), so its own end is the wait status; it runs in a process group of
// its own; and where it cannot be started, the shell's codes 127 and 126
// come back with one line on standard error.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Tools.h"

namespace {

int exited(int code) { return code << 8; }

// The command of an argument vector, with its text as the drivers make it.
smc::Command command(const std::vector<std::string> &argv) {
  smc::Command made{{argv.front()}, smc::shellQuote(argv.front())};
  for (std::size_t i = 1; i < argv.size(); ++i)
    made = smc::withArgument(made, argv[i]);
  return made;
}

// A scratch folder of its own for a test, emptied first.
std::string scratch(const char *name) {
  const std::string folder = testing::TempDir() + "/smc-run-command-" + name;
  std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
  return folder;
}

// Writes a file with the given mode.
void writeFile(const std::string &path, const std::string &text, mode_t mode) {
  std::ofstream(path) << text;
  chmod(path.c_str(), mode);
}

// Reads the whole of a small file written by a command, and removes it.
std::string contents(const std::string &file) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(file.c_str());
  return text;
}

// The line that runCommand writes for a program that it cannot start.
std::string startLine(const std::string &program, const std::string &why) {
  return std::string(program_invocation_short_name) + ": " + program + ": " + why + "\n";
}

TEST(RunCommand, TheProgramsOwnEndIsTheStatus) {
  struct Case {
    std::vector<std::string> argv;
    int status;
    const char *why;
  } cases[] = {
      {{"true"}, exited(0), "success, found on PATH"},
      {{"/bin/false"}, exited(1), "a path is run as it stands"},
      {{"sh", "-c", "exit 3"}, exited(3), "an exit code"},
      {{"sh", "-c", "exit 51"}, exited(51), "the checker's \"held\""},
      {{"sh", "-c", "exit 126"}, exited(126), "a program's own 126 is passed on"},
      {{"sh", "-c", "exit 137"}, exited(137), "an exit code that only looks like a signal"},
      {{"sh", "-c", "kill -9 $$"}, 9,
       "killed by SIGKILL: a waiting shell would have made it exit code 137"},
      {{"sh", "-c", "kill -SEGV $$"}, 11, "a crash: a waiting shell would have made it 139"},
      {{"sh", "-c", "kill -TERM $$"}, 15, "another signal"},
      {{"sh", "-c", "kill -INT $$"}, 2, "SIGINT is at its default action in the tool"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(smc::runCommand(command(c.argv)), c.status) << c.argv.back() << ": " << c.why;
}

TEST(RunCommand, EveryArgumentReachesTheProgramAsOneWord) {
  // Each argument is compared with its own copy in the script: any
  // splitting, expansion or quote removal on the way would change it.
  const char *const args[] = {"a b",     "quoted ; text", "it's",   "\"double\"", "$HOME",
                              "`id`",    "*",             "a\tb\nc", "",          "-n",
                              "x|y&z>w", "~"};
  for (const char *arg : args) {
    const std::string script = std::string("[ $# = 1 ] && [ \"$1\" = ") +
                               smc::shellQuote(arg) + " ]";
    EXPECT_EQ(smc::runCommand(command({"sh", "-c", script, "sh", arg})), exited(0))
        << "argument [" << arg << "]";
  }
}

TEST(RunCommand, ProgramsThatCannotBeStarted) {
  const std::string folder = scratch("codes");
  writeFile(folder + "/plain", "exit 0\n", 0644);
  mkdir((folder + "/dir").c_str(), 0755);
  struct Case {
    std::string program;
    int status;
    const char *line; // after "<driver>: <program>: "
    const char *why;
  } cases[] = {
      {"no-such-command-here", exited(127), "not found", "a name found nowhere on PATH"},
      {folder + "/missing", exited(127), "not found", "a path to nothing"},
      {folder + "/plain/x", exited(127), "not found", "a path through a file (ENOTDIR)"},
      {"", exited(127), "not found", "an empty program name"},
      {folder + "/plain", exited(126), "Permission denied", "a file without execute permission"},
      {folder + "/dir", exited(126), "Permission denied", "a folder"},
      {"/dev/null", exited(126), "Permission denied", "a device"},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStderr();
    const int status = smc::runCommand(command({c.program, "arg"}));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << c.why;
    EXPECT_EQ(err, startLine(c.program, c.line)) << c.why;
  }
}

// Sets PATH for the life of the object.
struct PathSetting {
  std::string old = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  explicit PathSetting(const std::string &path) { setenv("PATH", path.c_str(), 1); }
  ~PathSetting() { setenv("PATH", old.c_str(), 1); }
};

TEST(RunCommand, LooksForTheProgramOnPathAsExecvpDoes) {
  const std::string folder = scratch("path");
  for (const char *sub : {"/a", "/b", "/c"})
    mkdir((folder + sub).c_str(), 0755);
  writeFile(folder + "/a/tool", "#!/bin/sh\nexit 7\n", 0644); // not executable
  mkdir((folder + "/a/dirtool").c_str(), 0755);              // a folder of the name
  writeFile(folder + "/b/tool", "#!/bin/sh\nexit 8\n", 0755);
  writeFile(folder + "/b/dirtool", "#!/bin/sh\nexit 9\n", 0755);
  writeFile(folder + "/c/lonely", "#!/bin/sh\nexit 10\n", 0644);
  struct Case {
    std::string path;
    const char *program;
    int status;
    const char *line; // the line on standard error after "<driver>: <program>: ", if any
    const char *why;
  } cases[] = {
      {folder + "/a:" + folder + "/b", "tool", exited(8), "",
       "a file that cannot be executed is passed over for a later one"},
      {folder + "/a:" + folder + "/b", "dirtool", exited(9), "", "and so is a folder"},
      {folder + "/b:" + folder + "/a", "tool", exited(8), "", "the first folder wins"},
      {folder + "/c", "lonely", exited(126), "Permission denied",
       "only a file that cannot be executed: 126"},
      {folder + "/nowhere:" + folder + "/b", "tool", exited(8), "", "a missing folder is skipped"},
      {folder + "/a", "other", exited(127), "not found", "nothing of the name: 127"},
  };
  for (const Case &c : cases) {
    const PathSetting setting(c.path);
    testing::internal::CaptureStderr();
    const int status = smc::runCommand(command({c.program}));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << c.why;
    EXPECT_EQ(err, *c.line ? startLine(c.program, c.line) : "") << c.why;
  }
}

TEST(RunCommand, AScriptWithoutInterpreterLineRunsInTheShell) {
  const std::string folder = scratch("script");
  const std::string out = folder + "/out";
  // No "#!" line: exec refuses it (ENOEXEC), and it is run by /bin/sh as
  // execvp and the shell run it, with its arguments.
  writeFile(folder + "/script", "printf '%s|' \"$0\" \"$#\" \"$@\" > \"$1\"\nexit 5\n", 0755);
  struct Case {
    std::string path;
    std::string program;
    std::string zero; // $0 of the script
    const char *why;
  } cases[] = {
      {std::getenv("PATH") != nullptr ? std::getenv("PATH") : "", folder + "/script",
       folder + "/script", "named by its path"},
      {folder, "script", folder + "/script", "found on PATH: $0 is the path as found"},
  };
  for (const Case &c : cases) {
    const PathSetting setting(c.path);
    EXPECT_EQ(smc::runCommand(command({c.program, out, "two words"})), exited(5)) << c.why;
    EXPECT_EQ(contents(out), c.zero + "|2|" + out + "|two words|") << c.why;
  }
}

TEST(RunCommand, TheParentIsThisProcess) {
  const std::string file = testing::TempDir() + "/smc-run-command-parent";
  // No shell waits in between.
  ASSERT_EQ(smc::runCommand(command({"sh", "-c", "echo $PPID > \"$1\"", "sh", file})), 0);
  EXPECT_EQ(contents(file), std::to_string(getpid()) + "\n");
}

TEST(RunCommand, RunsInAProcessGroupOfItsOwn) {
  const std::string file = testing::TempDir() + "/smc-run-command-group";
  // Field 5 of /proc/PID/stat is the process group.
  ASSERT_EQ(smc::runCommand(command(
                {"sh", "-c", "cut -d' ' -f5 /proc/$$/stat > \"$1\"; echo $$ >> \"$1\"", "sh",
                 file})),
            0);
  std::ifstream in(file);
  long group = 0, pid = 0;
  in >> group >> pid;
  EXPECT_EQ(group, pid) << "the command leads its own group";
  EXPECT_NE(group, static_cast<long>(getpgrp())) << "not the test's group";
  std::remove(file.c_str());
}

} // namespace
