// The driver programs' front end: usage, help and version texts and the
// start-up.
#include "Frontend.h"
#include "Seed.h"

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "Output.h"
#include "Registry.h"
#include "ResultWriter.h"
#include "Version.h"

namespace smc {

namespace {

// Rows keep the registry's order, and a family without rows gives an empty string, which leaves
// its heading in the usage text with nothing below it.
std::string usageLines(Family family) {
  std::string lines;
  for (const TestRow &row : registry())
    if (row.family == family)
      lines += usageLine(row) + "\n";
  return lines;
}

} // namespace

std::string usageText(const std::string &program) {
  return "\n"
         "Usage: " +
         program +
         " <testfile> <BooleanNet-modelfile> <checker> <property> <trace> \n"
         "\n"
         "where:\n"
         "      <testfile> is a sequence of test specifications;\n"
         "      <BooleanNet-modelfile> is the file name of the BooleanNet model;\n"
         "      <checker> is the file name of the trace checker executable;\n"
         "      <property> is the file name of the BLTL property to check;\n"
         "      <trace> is the name of the trace file computed by BooleanNet.\n"
         "\n"
         "Available test specifications: \n"
         "\n"
         "Hypothesis test:\n" +
         usageLines(Family::Hypothesis) +
         "\n"
         "Estimation methods:\n" +
         usageLines(Family::Estimation) +
         "\n"
         "Empty lines and lines beginning with '#' are ignored.\n";
}

std::string helpMoreLine() {
  return "More in the manual pages smcrun(1) and smcrun_par(1): see man smcrun.\n";
}

std::string versionLine(const std::string &program) { return program + " " + SMC_VERSION; }

// Re-seeding restarts the process-wide rand() sequence, so code that also uses rand() loses its
// place in it with each call.
unsigned long testSeed() {
  seedCLibrary(runSeed());
  return static_cast<unsigned long>(std::rand());
}

bool startUp(int argc, char **argv, const char *program, void (*usageExtra)(), Args &args,
             std::vector<Test *> &tests, int &status) {
  // Stays empty unless there is exactly one argument, so "--version" as the first of five
  // arguments is taken as a test file name.
  const std::string option = argc == 2 ? argv[1] : "";
  if (option == "--version") {
    std::cout << versionLine(program) << std::endl;
    status = 0;
    return false;
  }
  // Five arguments plus the program name make 6. A lone --help has argc 2 and comes through here
  // too: it prints the same text, then adds its line and turns status 1 into 0.
  if (argc != 6) {
    std::cout << usageText(program) << std::endl;
    usageExtra();
    status = 1;
    if (option == "--help") {
      std::cout << helpMoreLine() << std::flush;
      status = 0;
    }
    return false;
  }
  args.testFile = argv[1];
  args.model = argv[2];
  args.checker = argv[3];
  args.property = argv[4];
  args.trace = argv[5];

  // The whole file is read before the first line is parsed.
  std::vector<std::string> lines;
  std::string error;
  // fail() ends the process, so the parsing below runs only on lines that were read.
  if (!readTestFile(argv[1], lines, error))
    fail(error);
  // testSeed is passed as a function, not as a value, so that a seed can be drawn for each test
  // that needs one.
  ParsedTests parsed = parseTests(lines, testSeed);
  if (!parsed.error.empty())
    fail(parsed.error);
  if (parsed.tests.empty()) {
    TextWriter(std::cout).noTests();
    status = 0;
    return false;
  }
  // release() gives up ownership; otherwise the tests would be destroyed with parsed on return and
  // the caller's pointers would dangle. They are appended, so whatever tests already held stays in
  // front.
  for (std::unique_ptr<Test> &test : parsed.tests)
    tests.push_back(test.release());
  return true;
}

} // namespace smc
