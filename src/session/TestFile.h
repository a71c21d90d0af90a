// Test files and test lines: a file read whole and split into lines, each
// line classified, and the candidates turned into tests through the
// registry, in order, each checked and built before the next is looked at.
// Every program that reads tests (the driver programs' test file, smc's -t
// lines and -f files) goes through here.
#ifndef SMC_TESTFILE_H
#define SMC_TESTFILE_H

#include <memory>
#include <string>
#include <vector>

#include "Registry.h"
#include "Test.h"

namespace smc {

enum class LineKind { Blank, Comment, Candidate };
// Blank and comment lines are skipped; any other line must start with a
// keyword.
LineKind classifyLine(const std::string &line);

// Splits text at newline characters only; a last line without a newline
// is kept, a final newline adds no empty line.
std::vector<std::string> splitLines(const std::string &text);

// Reads the test file at path whole (up to readLimit) and splits it into
// lines. False with the error line ("Error: cannot open testfile: " path,
// "cannot read", "too large") when it cannot.
bool readTestFile(const std::string &path, std::vector<std::string> &lines, std::string &error);

// The tests of a list of lines, in order, or the error line that stopped
// the parse: "Test unknown: " and the line, or a parameter error (the line
// as read and the reason). The tests built before the bad line are kept.
struct ParsedTests {
  std::vector<std::unique_ptr<Test>> tests;
  std::string error;
  // The 1-based number of the line that gave the error; 0 without one.
  std::size_t errorLine = 0;
};

// How a number that cannot be read is taken: as 0, left to the row's
// checks (the driver programs' rule: "CHB 0.01 : must have c > 0"), or
// refused by naming the parameter ("CHB 0.01: missing the coverage
// probability", smc's).
enum class Unread { ToChecks, Named };

// Turns the lines into tests in order, each one checked and built before
// the next line is looked at; seed goes to every test that has a generator.
ParsedTests parseTests(const std::vector<std::string> &lines, const SeedSource &seed,
                       Unread unread = Unread::ToChecks);

} // namespace smc

#endif
