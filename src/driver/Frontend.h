// The front end that every sampling program shares: the command line, the
// usage text, reading the test file and turning its lines into tests
// through the keyword table.
#ifndef SMC_FRONTEND_H
#define SMC_FRONTEND_H

#include <string>
#include <vector>

#include "Test.h"

namespace smc {

// The four arguments that the tool command lines are built from, as typed.
struct Args {
  std::string model;
  std::string checker;
  std::string property;
  std::string trace;
};

// The usage text that a wrong argument count prints, for the given program
// name, with its trailing newline.
std::string usageText(const std::string &program);

// The first word of a line: leading white space skipped (C locale), then up
// to the next white space or the end. Empty when the line is blank.
std::string firstWord(const std::string &line);

enum class LineKind { Blank, Comment, Candidate };
// Blank and comment lines are skipped; any other line must start with a
// keyword.
LineKind classifyLine(const std::string &line);

// One row of the keyword table: the upper-case keyword and the factory of
// its class.
struct Keyword {
  const char *word;
  Test *(*make)(const std::string &line);
};
extern const Keyword keywords[];
extern const int keywordCount;

// Looks the line's first word up in the keyword table, upper-cased, as a
// whole word, and returns a new, uninitialised test built from the whole
// line; null when the word is no keyword.
Test *makeTest(const std::string &line);

// Splits text at newline characters only; a last line without a newline
// is kept, a final newline adds no empty line.
std::vector<std::string> splitLines(const std::string &text);

// Turns the lines into tests in file order, calling each test's init as soon
// as it is built. Ends the process with "Test unknown: " and the line for a
// line whose first word is no keyword.
std::vector<Test *> parseTests(const std::vector<std::string> &lines);

// Start-up: checks the argument count (printing the usage text and the
// program's extra usage lines when it is wrong), stores the arguments, reads
// and parses the test file, and exits with "No test requested - exiting ..."
// when it holds no test. Returns only with a non-empty list of tests.
std::vector<Test *> startUp(int argc, char **argv, const char *program, void (*usageExtra)(),
                            Args &args);

} // namespace smc

#endif
