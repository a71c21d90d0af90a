// The front end: usage, help and version texts, test-file reading and the
// keyword lookup through the registry.
#include "Frontend.h"
#include "Seed.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "Output.h"
#include "ReadFile.h"
#include "Registry.h"
#include "Version.h"

namespace smc {

namespace {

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
  return "More in the manual pages smcrun(1) and smcrun_par(1), and in README.md.\n";
}

std::string versionLine(const std::string &program) { return program + " " + SMC_VERSION; }

std::string firstWord(const std::string &line) {
  std::string::size_type i = 0;
  while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
    ++i;
  std::string::size_type j = i;
  while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])))
    ++j;
  return line.substr(i, j - i);
}

LineKind classifyLine(const std::string &line) {
  const std::string word = firstWord(line);
  if (word.empty())
    return LineKind::Blank;
  if (word[0] == '#')
    return LineKind::Comment;
  return LineKind::Candidate;
}

std::vector<std::string> splitLines(const std::string &text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

unsigned long testSeed() {
  seedCLibrary(runSeed());
  return static_cast<unsigned long>(std::rand());
}

ParsedTests parseTests(const std::vector<std::string> &lines, const SeedSource &seed) {
  ParsedTests parsed;
  for (const std::string &line : lines) {
    ++parsed.errorLine;
    if (classifyLine(line) != LineKind::Candidate)
      continue;
    const TestRow *row = findRow(line);
    if (row == nullptr) {
      parsed.error = "Test unknown: " + line;
      break;
    }
    Built built = buildTest(*row, line, seed);
    if (built.test == nullptr) {
      parsed.error = built.error.text();
      break;
    }
    parsed.tests.push_back(std::move(built.test));
  }
  if (parsed.error.empty())
    parsed.errorLine = 0;
  return parsed;
}

bool startUp(int argc, char **argv, const char *program, void (*usageExtra)(), Args &args,
             std::vector<Test *> &tests, int &status) {
  const std::string option = argc == 2 ? argv[1] : "";
  if (option == "--version") {
    std::cout << versionLine(program) << std::endl;
    status = 0;
    return false;
  }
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
  std::string text;
  switch (readWholeFile(argv[1], text, readLimit)) {
  case ReadStatus::CannotOpen:
    fail(std::string("Error: cannot open testfile: ") + argv[1]);
  case ReadStatus::CannotRead:
    fail(std::string("Error: cannot read testfile: ") + argv[1]);
  case ReadStatus::TooLarge:
    fail(std::string("Error: testfile too large: ") + argv[1]);
  case ReadStatus::Ok:
    break;
  }
  ParsedTests parsed = parseTests(splitLines(text));
  if (!parsed.error.empty())
    fail(parsed.error);
  if (parsed.tests.empty()) {
    std::cout << "No test requested - exiting ..." << std::endl;
    status = 0;
    return false;
  }
  for (std::unique_ptr<Test> &test : parsed.tests)
    tests.push_back(test.release());
  return true;
}

} // namespace smc
