// runCommand: the command replaces the shell (exec), so its own end is the
// wait status, and it runs in a process group of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Tools.h"

namespace {

int exited(int code) { return code << 8; }

// A command given as the line that the shell runs.
smc::Command line(const std::string &text) { return smc::Command{{}, text}; }

TEST(RunCommand, TheCommandsOwnEndIsTheStatus) {
  struct Case {
    const char *command;
    int status;
    const char *why;
  } cases[] = {
      {"true", exited(0), "success"},
      {"sh -c 'exit 3'", exited(3), "an exit code"},
      {"sh -c 'exit 51'", exited(51), "the checker's \"held\""},
      {"sh -c 'exit 137'", exited(137), "an exit code that only looks like a signal"},
      {"sh -c 'kill -9 $$'", 9,
       "killed by SIGKILL: a waiting shell would have made it exit code 137"},
      {"sh -c 'kill -SEGV $$'", 11, "a crash: a waiting shell would have made it 139"},
      {"sh -c 'kill -TERM $$'", 15, "another signal"},
      {"no-such-command-here 2> /dev/null", exited(127),
       "the shell's code for a command it cannot find"},
      {"/dev/null 2> /dev/null", exited(126), "the shell's code for a file it cannot run"},
      {"test 'quoted ; text' = 'quoted ; text'", exited(0), "a quoted argument stays one word"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(smc::runCommand(line(c.command)), c.status) << c.command << ": " << c.why;
}

// Reads the whole of a small file written by a command.
std::string contents(const std::string &file) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(file.c_str());
  return text;
}

TEST(RunCommand, TheCommandReplacesTheShell) {
  const std::string file = testing::TempDir() + "/smc-run-command-parent";
  // The command's parent is this process: no shell waits in between.
  ASSERT_EQ(smc::runCommand(line("sh -c 'echo $PPID > " + file + "'")), 0);
  EXPECT_EQ(contents(file), std::to_string(getpid()) + "\n");
}

TEST(RunCommand, RunsInAProcessGroupOfItsOwn) {
  const std::string file = testing::TempDir() + "/smc-run-command-group";
  // Field 5 of /proc/PID/stat is the process group.
  ASSERT_EQ(smc::runCommand(line("sh -c 'cut -d\" \" -f5 /proc/$$/stat > " + file +
                                 "; echo $$ >> " + file + "'")),
            0);
  std::ifstream in(file);
  long group = 0, pid = 0;
  in >> group >> pid;
  EXPECT_EQ(group, pid) << "the command leads its own group";
  EXPECT_NE(group, static_cast<long>(getpgrp())) << "not the test's group";
  std::remove(file.c_str());
}

} // namespace
