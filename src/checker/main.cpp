// bltlcheck: checks a BLTL property on a trace file.
//
//   bltlcheck <property> <trace>   exit 51 if the property holds, 52 if not
//   bltlcheck <property>           print the property fully parenthesised
//   bltlcheck --help | --version   exit 0
//
// Any error is reported on standard error with the file, line and column,
// and ends the program with exit status 2. Reading the trace stops as soon
// as the verdict is known.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Checker.h"
#include "Diag.h"
#include "Limits.h"
#include "OutputFile.h"
#include "ReadFile.h"
#include "Parser.h"
#include "Version.h"

namespace {

constexpr int holds = 51;
constexpr int fails = 52;
constexpr int error = 2;

const char *const helpText =
    "Usage: bltlcheck <property> [<trace>]\n"
    "Checks a bounded temporal (BLTL) property on one simulation trace.\n"
    "\n"
    "  bltlcheck <property> <trace>  exit 51 if the property holds on the trace, 52 if not\n"
    "  bltlcheck <property>          check the property alone and print it fully parenthesised\n"
    "  bltlcheck --help              print this help\n"
    "  bltlcheck --version           print the version\n"
    "\n"
    "Any error is one message on standard error and exit status 2.\n"
    "See bltlcheck(1) for the trace format and the property language.\n";

[[noreturn]] void die(const std::string &text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  std::exit(error);
}

[[noreturn]] void dieFile(const char *file, const char *what, int err) {
  die(std::string("bltlcheck: ") + file + ": " + what + ": " + std::strerror(err) + "\n");
}

// Writes the text; 0, or the error status after the one line of a write
// that failed.
int printed(const std::string &text) {
  std::fputs(text.c_str(), stdout);
  return smc::finishStdout(0, error);
}

// The size limit of the property file and of a trace line. The end-to-end
// tests set BLTLCHECK_TEST_INPUT_LIMIT to a small byte count to reach it
// without gigabytes of input; it is not meant for users.
size_t inputLimit() {
  const char *v = std::getenv("BLTLCHECK_TEST_INPUT_LIMIT");
  if (!v || !*v)
    return bltl::maxInputBytes;
  char *end;
  unsigned long long n = std::strtoull(v, &end, 10);
  return *end == '\0' && n > 0 && n < bltl::maxInputBytes ? n : bltl::maxInputBytes;
}

} // namespace

int main(int argc, char **argv) {
  smc::nameStdout("bltlcheck");
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
    return printed(helpText);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    return printed(std::string("bltlcheck ") + SMC_VERSION + "\n");
  if (argc != 2 && argc != 3)
    die("bltlcheck: usage: bltlcheck <property> [<trace>]\n");
  const size_t limit = inputLimit();
  const char *propertyFile = argv[1];
  std::string propertyText;
  int error = 0;
  switch (smc::readWholeFile(propertyFile, propertyText, limit, &error)) {
  case smc::ReadStatus::CannotOpen:
    dieFile(propertyFile, "cannot open", error);
  case smc::ReadStatus::CannotRead:
    dieFile(propertyFile, "cannot read", error);
  case smc::ReadStatus::TooLarge:
    die(std::string("bltlcheck: ") + propertyFile + ": the file is larger than the limit of " +
        bltl::sizeText(limit) + "\n");
  case smc::ReadStatus::Ok:
    break;
  }
  bltl::ParseResult parsed = bltl::parseProperty(propertyText);
  if (!parsed.diags.empty())
    die(bltl::formatDiag(propertyFile, parsed.diags.front()));
  if (argc == 2)
    return printed(bltl::toText(parsed.formula) + "\n");

  const char *traceFile = argv[2];
  std::FILE *f = std::fopen(traceFile, "rb");
  if (!f)
    dieFile(traceFile, "cannot open", errno);
  // The checker reads in large pieces of its own; no second buffer.
  std::setvbuf(f, nullptr, _IONBF, 0);
  bltl::Checker checker(std::move(parsed.formula), std::move(propertyText), limit);
  bltl::Outcome outcome = checker.readFrom(f);
  std::fclose(f);
  if (outcome == bltl::Outcome::Error)
    die(bltl::formatDiag(checker.errorInProperty ? propertyFile : traceFile, checker.diag));
  return outcome == bltl::Outcome::Holds ? holds : fails;
}
