// libFuzzer target for the test-file front end: the input is a whole test
// file, split into lines, and every line goes through the driver's own
// parse of one line (classify, keyword lookup, init), as start-up does it.
//
// init ends the process on a bad parameter. Here endProcessHook throws a
// private exception instead, caught around init, so that the fuzzer gets
// control back with every destructor of the abandoned frames run (a longjmp
// would skip the destructor of init's parameter stream). The driver never
// frees a test (there is no virtual destructor); here each one is deleted
// through its own class, Lai's generator with it, so that memory stays
// bounded over millions of inputs and leak detection can stay on.
//
// Beyond not crashing, every line must end in one of these ways:
//   - blank or comment, exactly when its first word is missing or starts
//     with '#';
//   - "Test unknown", exactly when its first word, upper-cased, is none of
//     the six keywords (judged from makeTest's null result: the driver's
//     fail(), which writes that line, lets only its first caller in a
//     process through and so cannot run once per input);
//   - a test of the keyword's class whose init ended through the hook with
//     status 1 after writing one line, the line as read then " : " and a
//     message, to standard error;
//   - an initialised, undecided test whose label is the keyword as written
//     and each parameter as read in %g; parsed again, that label gives the
//     same label, unless %g rounded a parameter to a value that the checks
//     then refuse (0.9999999 is written 1), which may end with status 1.
// Nothing is ever written to standard output.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gsl/gsl_errno.h>

#include "BFT.h"
#include "BFTI.h"
#include "BayesEstim.h"
#include "CHB.h"
#include "Frontend.h"
#include "Lai.h"
#include "SPRT.h"

namespace {

// Thrown by the hook in place of ending the process.
struct Ended {
  int status;
};

void throwEnded(int status) { throw Ended{status}; }

// The keyword table as the usage text gives it, written out again here so
// that a wrong row in the driver's table shows up.
enum class Family { HTest, Estim };
struct Row {
  const char *word;
  int params;
  Family family;
};
const Row rows[] = {
    {"SPRT", 3, Family::HTest}, {"BFT", 4, Family::HTest},  {"LAI", 2, Family::HTest},
    {"CHB", 2, Family::Estim},  {"BEST", 4, Family::Estim}, {"BFTI", 5, Family::HTest},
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

bool classMatches(smc::Test *test, const std::string &word) {
  if (word == "SPRT")
    return dynamic_cast<smc::SPRT *>(test) != nullptr;
  if (word == "BFT")
    return dynamic_cast<smc::BFT *>(test) != nullptr && dynamic_cast<smc::BFTI *>(test) == nullptr;
  if (word == "LAI")
    return dynamic_cast<smc::Lai *>(test) != nullptr;
  if (word == "CHB")
    return dynamic_cast<smc::CHB *>(test) != nullptr;
  if (word == "BEST")
    return dynamic_cast<smc::BayesEstim *>(test) != nullptr;
  return dynamic_cast<smc::BFTI *>(test) != nullptr;
}

// Ends an object that new built as a T, T being its most derived class.
template <class T> void destroy(T *object) {
  object->T::~T();
  ::operator delete(object);
}

// Deletes a test through its concrete class.
void release(smc::Test *test) {
  if (auto *t = dynamic_cast<smc::Lai *>(test)) {
    if (t->rng != nullptr)
      gsl_rng_free(t->rng);
    destroy(t);
  } else if (auto *t = dynamic_cast<smc::BFTI *>(test)) {
    destroy(t);
  } else if (auto *t = dynamic_cast<smc::BFT *>(test)) {
    destroy(t);
  } else if (auto *t = dynamic_cast<smc::SPRT *>(test)) {
    destroy(t);
  } else if (auto *t = dynamic_cast<smc::CHB *>(test)) {
    destroy(t);
  } else if (auto *t = dynamic_cast<smc::BayesEstim *>(test)) {
    destroy(t);
  }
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

// What became of one line through the driver's parse.
struct Parsed {
  bool unknown = false;
  smc::Test *test = nullptr;
  bool ended = false;
  int status = 0;
  std::string err;
};

Parsed parseLine(const std::string &line) {
  Parsed p;
  p.test = smc::makeTest(line);
  if (p.test == nullptr) {
    p.unknown = true;
    return p;
  }
  check(p.test->spec == line && p.test->status == 0 && p.test->samples == 0 &&
            p.test->successes == 0,
        "a new test must hold the line as read, undecided", line);
  capturedErr.str("");
  try {
    p.test->init();
  } catch (const Ended &e) {
    p.ended = true;
    p.status = e.status;
  }
  p.err = capturedErr.str();
  return p;
}

void checkParsed(const std::string &line, const Parsed &p);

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

  const Parsed p = parseLine(line);
  checkParsed(line, p);
  release(p.test);
}

void checkParsed(const std::string &line, const Parsed &p) {
  const Row *row = findRow(firstWordOf(line));
  if (row == nullptr) {
    check(p.unknown, "a first word that is no keyword must be unknown", line);
    return;
  }
  check(!p.unknown && classMatches(p.test, row->word), "the keyword must build its own class", line);
  const bool estim = dynamic_cast<smc::Estim *>(p.test) != nullptr;
  const bool htest = dynamic_cast<smc::HTest *>(p.test) != nullptr;
  check(estim != htest && estim == (row->family == Family::Estim), "wrong family", line);

  if (p.ended) {
    const std::string head = line + " : ";
    check(p.status == 1, "a parameter error ends with status 1", line);
    check(p.err.size() > head.size() + 1 && p.err.compare(0, head.size(), head) == 0 &&
              p.err.find('\n') == p.err.size() - 1,
          "a parameter error is one line: the line as read, \" : \", a message", line);
    check(p.test->status == 0, "a refused test stays undecided", line);
    return;
  }
  check(p.err.empty(), "a successful init writes nothing", line);
  check(p.test->status == 0 && p.test->samples == 0 && p.test->successes == 0,
        "init leaves the test undecided", line);

  // The label from the parameters as the stream reads them; fields start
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
  check(p.test->spec == label, "the label is the keyword and each parameter in %g", line);

  const Parsed again = parseLine(label);
  if (again.ended)
    check(rounded && again.status == 1, "a label whose numbers are exact must parse again", line);
  else
    check(!again.unknown && again.test->spec == label, "the label must parse to itself", line);
  release(again.test);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // As the driver does: a GSL domain error gives a NaN, not an abort.
  gsl_set_error_handler_off();
  smc::endProcessHook = throwEnded;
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
  check(capturedOut.str().empty(), "the front end writes nothing to standard output", "");
  return 0;
}
