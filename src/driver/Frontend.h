// The front end that the driver programs share: the command line, the usage,
// help and version texts, and the start-up that reads the test file (through
// the session layer's TestFile.h).
#ifndef SMC_FRONTEND_H
#define SMC_FRONTEND_H

#include <memory>
#include <string>
#include <vector>

#include "Test.h"
#include "TestFile.h"

namespace smc {

// The four arguments that the tool command lines are built from, as typed.
struct Args {
  // The test file, which the tools never see (for the check that no trace
  // names an input).
  std::string testFile;
  std::string model;
  std::string checker;
  std::string property;
  std::string trace;
};

// The usage text that a wrong argument count prints, for the given program
// name, with its trailing newline. Its list of tests is the registry's.
std::string usageText(const std::string &program);
// The line that --help adds after the usage text, with its newline.
std::string helpMoreLine();
// What --version prints: the program name and the project version.
std::string versionLine(const std::string &program);

// The seed of a test's own generator (Lai's tie-breaking coin), drawn anew
// for each such test: the C library generator re-seeded from the run's base
// seed (seedCLibrary(runSeed()), see Seed.h), then its next value. This is the one
// place where such a seed comes from.
unsigned long testSeed();

// Start-up: checks the command line, stores the arguments, reads and parses
// the test file. Returns true with a non-empty list of tests to run (they
// live until the process ends, since a failing worker thread may end the
// process while they are still being fed). Returns false when the program
// must end with status, its output written: the usage text and the
// program's extra usage lines for a wrong argument count (status 1), the
// help or the version for --help or --version alone (0), or "No test
// requested - exiting ..." for a file without tests (0). An unreadable or
// bad test file ends the run through fail().
bool startUp(int argc, char **argv, const char *program, void (*usageExtra)(), Args &args,
             std::vector<Test *> &tests, int &status);

} // namespace smc

#endif
