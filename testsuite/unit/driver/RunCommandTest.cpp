// runCommand: the shell's wait status exactly as system() returns it, and
// the command in a process group of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Tools.h"

namespace {

TEST(RunCommand, ReturnsWhatSystemReturns) {
  const char *commands[] = {
      "exit 0",                // success
      "exit 3",                // an exit code
      "exit 51",               // the checker's "held"
      "kill -9 $$",            // the shell itself killed by a signal
      "kill -15 $$",           // another signal
      "no-such-command-here",  // 127 from the shell
      "sh -c 'kill -9 $$'",    // a child killed: the shell exits 137
      "echo 'quoted ; text' > /dev/null",
  };
  for (const char *command : commands)
    EXPECT_EQ(smc::runCommand(command), std::system(command)) << command;
}

TEST(RunCommand, RunsInAProcessGroupOfItsOwn) {
  const std::string file = testing::TempDir() + "/smc-run-command-group";
  // Field 5 of /proc/PID/stat is the process group.
  ASSERT_EQ(smc::runCommand("cut -d' ' -f5 /proc/$$/stat > " + file + "; echo $$ >> " + file),
            0);
  std::ifstream in(file);
  long group = 0, pid = 0;
  in >> group >> pid;
  EXPECT_EQ(group, pid) << "the shell leads its own group";
  EXPECT_NE(group, static_cast<long>(getpgrp())) << "not the test's group";
  std::remove(file.c_str());
}

} // namespace
