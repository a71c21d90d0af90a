// libFuzzer target for the test-file front end: the input is a whole test
// file, split into lines, and every line goes through the driver's own
// parse of one line (classify, registry lookup, reading and checking the
// parameters, building the test), as start-up does it. Nothing there prints
// or exits, so each line's outcome is a value, and each built test is freed
// (Lai's generator with it), so that leak detection can stay on.
//
// Beyond not crashing, every line must end in one of these ways:
//   - blank or comment, exactly when its first word is missing or starts
//     with '#';
//   - "Test unknown: " and the line, exactly when its first word,
//     upper-cased, is none of the eight keywords;
//   - a refusal: the line as read, then a message that begins with " : ",
//     and no test;
//   - a built, undecided test of the keyword's row and family whose label
//     is the keyword as written and each parameter as read in %g; parsed
//     again, that label gives the same label, unless %g rounded a parameter
//     to a value that the checks then refuse (0.9999999 is written 1).
// Nothing is ever written to standard output or standard error.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gsl/gsl_errno.h>

#include "Frontend.h"
#include "Registry.h"

namespace {

// The keyword table as the usage text gives it, written out again here so
// that a wrong row in the registry shows up.
enum class Family { HTest, Estim };
struct Row {
  const char *word;
  int params;
  Family family;
};
const Row rows[] = {
    {"SPRT", 3, Family::HTest}, {"BFT", 4, Family::HTest},  {"LAI", 2, Family::HTest},
    {"CHB", 2, Family::Estim},  {"BEST", 4, Family::Estim}, {"BFTI", 5, Family::HTest},
    {"WALD", 4, Family::HTest}, {"CS", 2, Family::Estim},
};

bool isSpace(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

std::string firstWordOf(const std::string &line) {
  size_t i = 0;
  while (i < line.size() && isSpace(line[i]))
    ++i;
  size_t j = i;
  while (j < line.size() && !isSpace(line[j]))
    ++j;
  return line.substr(i, j - i);
}

std::string upper(std::string word) {
  for (char &ch : word)
    if (ch >= 'a' && ch <= 'z')
      ch = static_cast<char>(ch - 'a' + 'A');
  return word;
}

const Row *findRow(const std::string &word) {
  for (const Row &row : rows)
    if (upper(word) == row.word)
      return &row;
  return nullptr;
}

std::string g(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Standard output and standard error of the code under test, captured.
std::ostringstream capturedOut;
std::ostringstream capturedErr;

void check(bool ok, const char *what, const std::string &line) {
  if (ok)
    return;
  std::fprintf(stderr, "front end fuzz: %s, line \"%s\"\n", what, line.c_str());
  std::abort();
}

void checkParsed(const std::string &line, const smc::ParsedTests &p);

void checkLine(const std::string &line) {
  const std::string word = firstWordOf(line);
  const smc::LineKind kind = smc::classifyLine(line);
  if (word.empty()) {
    check(kind == smc::LineKind::Blank, "a line without a word is blank", line);
    return;
  }
  if (word[0] == '#') {
    check(kind == smc::LineKind::Comment, "a first word starting with # is a comment", line);
    return;
  }
  check(kind == smc::LineKind::Candidate, "any other line is a test line", line);
  checkParsed(line, smc::parseTests({line}, [] { return 1ul; }));
}

void checkParsed(const std::string &line, const smc::ParsedTests &p) {
  const Row *row = findRow(firstWordOf(line));
  if (row == nullptr) {
    check(p.tests.empty() && p.error == "Test unknown: " + line,
          "a first word that is no keyword must be unknown", line);
    return;
  }
  const smc::TestRow *registered = smc::findRow(line);
  check(registered != nullptr && std::string(registered->keyword) == row->word &&
            registered->params.size() == static_cast<std::size_t>(row->params) &&
            (registered->family == smc::Family::Estimation) == (row->family == Family::Estim),
        "the keyword must find its own row", line);

  if (!p.error.empty()) {
    const std::string head = line + " : ";
    check(p.tests.empty(), "a refused line builds no test", line);
    check(p.error.size() > head.size() && p.error.compare(0, head.size(), head) == 0 &&
              p.error.find('\n') == std::string::npos,
          "a parameter error is one line: the line as read, \" : \", a message", line);
    return;
  }
  check(p.tests.size() == 1, "an accepted line builds one test", line);
  const smc::Result result = p.tests[0]->result();
  check(result.verdict == smc::Verdict::Undecided && result.samples == 0 && result.successes == 0,
        "a new test is undecided", line);
  check(result.keyword == row->word, "the result names the row's keyword", line);

  // The label from the parameters as the stream reads them; values start
  // at 0 and a failed read leaves the rest as they were.
  std::istringstream in(line);
  std::string keyword;
  in >> keyword;
  std::string label = keyword;
  bool rounded = false;
  for (int i = 0; i < row->params; ++i) {
    double value = 0;
    in >> value;
    label += " " + g(value);
    rounded = rounded || std::strtod(g(value).c_str(), nullptr) != value;
  }
  check(result.label == label, "the label is the keyword and each parameter in %g", line);

  const smc::ParsedTests again = smc::parseTests({label}, [] { return 1ul; });
  if (!again.error.empty())
    check(rounded, "a label whose numbers are exact must parse again", line);
  else
    check(again.tests.size() == 1 && again.tests[0]->label() == label,
          "the label must parse to itself", line);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // As the driver does: a GSL domain error gives a NaN, not an abort.
  gsl_set_error_handler_off();
  std::cout.rdbuf(capturedOut.rdbuf());
  std::cerr.rdbuf(capturedErr.rdbuf());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::vector<std::string> lines = smc::splitLines(text);
  std::string joined;
  for (const std::string &line : lines) {
    check(line.find('\n') == std::string::npos, "a line holds no newline", line);
    joined += line + "\n";
  }
  // Every byte is kept; a last line without a newline is still a line.
  const bool ended = text.empty() || text.back() == '\n';
  check(joined == (ended ? text : text + "\n"), "the lines must give back the text", "");
  for (const std::string &line : lines)
    checkLine(line);
  check(capturedOut.str().empty() && capturedErr.str().empty(),
        "the front end writes nothing", "");
  return 0;
}
