// The front end: usage text, test-file reading and the keyword table.
#include "Frontend.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <iostream>

#include "BFT.h"
#include "BFTI.h"
#include "BayesEstim.h"
#include "CHB.h"
#include "Lai.h"
#include "Output.h"
#include "SPRT.h"

namespace smc {

namespace {

template <class T> Test *build(const std::string &line) { return new T(line); }

} // namespace

// The keyword table, in the order of the usage text's families. A new test
// class needs one row here and nothing else in the driver.
const Keyword keywords[] = {
    {"SPRT", build<SPRT>}, {"BFT", build<BFT>},         {"LAI", build<Lai>},
    {"CHB", build<CHB>},   {"BEST", build<BayesEstim>}, {"BFTI", build<BFTI>},
};
const int keywordCount = sizeof keywords / sizeof keywords[0];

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
         "Hypothesis test:\n"
         " Lai's test: Lai <theta> <cost per sample>\n"
         " Bayes Factor test: BFT <theta> <threshold T> <alpha> <beta>\n"
         " Sequential Probability Ratio Test: SPRT <theta> <threshold T> <indifference region delta>\n"
         " Bayes Factor test with indifference region: BFTI <theta> <threshold T> <alpha> <beta> "
         "<indifference region delta>\n"
         "\n"
         "Estimation methods:\n"
         " Chernoff-Hoeffding bound: CHB <delta> <coverage probability>\n"
         " Bayesian estimation: BEST <delta> <coverage probability> <alpha> <beta>\n"
         "\n"
         "Empty lines and lines beginning with '#' are ignored.\n";
}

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

Test *makeTest(const std::string &line) {
  std::string word = firstWord(line);
  for (char &ch : word)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (int i = 0; i < keywordCount; ++i)
    if (word == keywords[i].word)
      return keywords[i].make(line);
  return nullptr;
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

std::vector<Test *> parseTests(const std::vector<std::string> &lines) {
  std::vector<Test *> tests;
  for (const std::string &line : lines) {
    if (classifyLine(line) != LineKind::Candidate)
      continue;
    Test *test = makeTest(line);
    if (test == nullptr)
      fail("Test unknown: " + line);
    tests.push_back(test);
    test->init();
  }
  return tests;
}

std::vector<Test *> startUp(int argc, char **argv, const char *program, void (*usageExtra)(),
                            Args &args) {
  if (argc != 6) {
    std::cout << usageText(program) << std::endl;
    usageExtra();
    endProcess(1);
  }
  args.model = argv[2];
  args.checker = argv[3];
  args.property = argv[4];
  args.trace = argv[5];

  std::FILE *file = std::fopen(argv[1], "rb");
  if (file == nullptr)
    fail(std::string("Error: cannot open testfile: ") + argv[1]);
  // The whole file is read before the first line is parsed. A read error
  // (a folder opens but cannot be read) is an error, not an empty file.
  std::string text;
  char block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0)
    text.append(block, got);
  if (std::ferror(file))
    fail(std::string("Error: cannot read testfile: ") + argv[1]);
  std::fclose(file);
  std::vector<Test *> tests = parseTests(splitLines(text));
  if (tests.empty()) {
    std::cout << "No test requested - exiting ..." << std::endl;
    endProcess(0);
  }
  return tests;
}

} // namespace smc
