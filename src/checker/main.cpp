// bltlcheck: checks a BLTL property on a trace file.
//
//   bltlcheck <property> <trace>   exit 51 if the property holds, 52 if not
//   bltlcheck <property>           print the property fully parenthesised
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
#include "Parser.h"

namespace {

constexpr int holds = 51;
constexpr int fails = 52;
constexpr int error = 2;

[[noreturn]] void die(const std::string &text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  std::exit(error);
}

[[noreturn]] void dieFile(const char *file, const char *what) {
  die(std::string("bltlcheck: ") + file + ": " + what + ": " + std::strerror(errno) + "\n");
}

std::string readFile(const char *path) {
  std::FILE *f = std::fopen(path, "rb");
  if (!f)
    dieFile(path, "cannot open");
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
    text.append(buf, n);
  if (std::ferror(f))
    dieFile(path, "cannot read");
  std::fclose(f);
  return text;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3)
    die("bltlcheck: usage: bltlcheck <property> [<trace>]\n");
  const char *propertyFile = argv[1];
  std::string text = readFile(propertyFile);
  bltl::ParseResult parsed = bltl::parseProperty(text);
  if (!parsed.diags.empty())
    die(bltl::formatDiag(propertyFile, parsed.diags.front()));
  if (argc == 2) {
    std::printf("%s\n", bltl::toText(parsed.formula).c_str());
    std::fflush(stdout);
    return 0;
  }

  const char *traceFile = argv[2];
  std::FILE *f = std::fopen(traceFile, "rb");
  if (!f)
    dieFile(traceFile, "cannot open");
  // The checker reads in large pieces of its own; no second buffer.
  std::setvbuf(f, nullptr, _IONBF, 0);
  bltl::Checker checker(std::move(parsed.formula), std::move(text));
  bltl::Outcome outcome = checker.readFrom(f);
  std::fclose(f);
  if (outcome == bltl::Outcome::Error)
    die(bltl::formatDiag(checker.errorInProperty ? propertyFile : traceFile, checker.diag));
  return outcome == bltl::Outcome::Holds ? holds : fails;
}
