// Prints how many data rows the checker reads before it knows the verdict,
// with the same reading schedule as bltlcheck.
//
//   rowsread property.bltl trace.csv
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Checker.h"
#include "Parser.h"

int main(int argc, char **argv) {
  if (argc != 3)
    return 1;
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  bltl::ParseResult parsed = bltl::parseProperty(text.str());
  if (!parsed.diags.empty())
    return 2;
  std::FILE *f = std::fopen(argv[2], "rb");
  if (!f)
    return 2;
  std::setvbuf(f, nullptr, _IONBF, 0);
  bltl::Checker checker(parsed.formula, text.str());
  bltl::Outcome o = checker.readFrom(f);
  std::printf("%zu %s\n", checker.rowsRead(),
              o == bltl::Outcome::Holds   ? "holds"
              : o == bltl::Outcome::Fails ? "fails"
                                          : "error");
  return 0;
}
