// The front end: splitting the test file into lines, line classification,
// keyword matching and turning lines into initialised tests.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "Frontend.h"

namespace {

TEST(Frontend, ClassifiesLines) {
  struct Case {
    const char *line;
    smc::LineKind kind;
  } cases[] = {
      {"", smc::LineKind::Blank},           {" \t\r", smc::LineKind::Blank},
      {"\v\f", smc::LineKind::Blank},       {"# a comment", smc::LineKind::Comment},
      {"#", smc::LineKind::Comment},        {"   #SPRT 0.5 10 0.1", smc::LineKind::Comment},
      {"\t#\r", smc::LineKind::Comment},    {"SPRT 0.5 10 0.1", smc::LineKind::Candidate},
      {"SPRT#x", smc::LineKind::Candidate}, {"  x # not a comment", smc::LineKind::Candidate},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.kind, smc::classifyLine(c.line)) << '"' << c.line << '"';
}

TEST(Frontend, FirstWordStopsAtAnyWhiteSpace) {
  struct Case {
    const char *line;
    const char *word;
    const char *why;
  } cases[] = {
      {"SPRT 0.5 10 0.1", "SPRT", "blank after the keyword"},
      {"  \t sprt\t0.5", "sprt", "leading blanks and tabs skipped, case kept"},
      {"SPRT\r", "SPRT", "a CR from a CR LF file is white space"},
      {"\r\v\fSPRT 1", "SPRT", "every C white-space character is skipped"},
      {"SPRT,0.9 10", "SPRT,0.9", "a comma does not end the word"},
      {"SPRT", "SPRT", "word up to the end of the line"},
      {"   ", "", "no word"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(smc::firstWord(c.line), c.word) << c.why;
}

TEST(Frontend, SplitsAtNewlineOnly) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string text;
    Lines lines;
    const char *why;
  } cases[] = {
      {"", {}, "an empty file has no line"},
      {"a\nb\n", {"a", "b"}, "a final newline adds no empty line"},
      {"a\nb", {"a", "b"}, "a last line without newline is kept"},
      {"\n", {""}, "one empty line"},
      {"a\n\n\nb\n", {"a", "", "", "b"}, "empty lines are kept"},
      {"a\r\nb\r\n", {"a\r", "b\r"}, "a CR stays in the line"},
      {"a\rb\n", {"a\rb"}, "a lone CR splits nothing"},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}, "a NUL byte is just a byte"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(smc::splitLines(c.text), c.lines) << c.why;
}

TEST(Frontend, MatchesWholeUpperCasedKeywords) {
  struct Case {
    const char *line;
    bool known;
    const char *why;
  } cases[] = {
      {"SPRT 0.5 10 0.1", true, "the keyword as listed"},
      {"sprt 0.5 10 0.1", true, "lower case"},
      {"SpRt 0.5 10 0.1", true, "mixed case"},
      {"   \tSPRT", true, "after leading white space"},
      {"SPRT2 0.5 10 0.1", false, "a longer word is no keyword"},
      {"SPR 0.5 10 0.1", false, "a prefix is no keyword"},
      {"SPRT,0.9 10 0.1", false, "no blank after the keyword"},
      {"xSPRT 0.5", false, "the keyword inside a word"},
  };
  for (const Case &c : cases) {
    smc::Test *test = smc::makeTest(c.line);
    EXPECT_EQ(test != nullptr, c.known) << c.why;
    if (test != nullptr) {
      EXPECT_EQ(test->spec, c.line) << "built from the whole line as read: " << c.why;
      EXPECT_EQ(test->status, 0) << c.why;
    }
  }
}

TEST(Frontend, EveryKeywordBuildsItsOwnClass) {
  // Checked over the whole table, so that a keyword that is a prefix of
  // another (BFT, BFTI) cannot take the other's lines.
  for (int i = 0; i < smc::keywordCount; ++i) {
    const std::string word = smc::keywords[i].word;
    smc::Test *expected = smc::keywords[i].make(word);
    std::string lower = word;
    for (char &ch : lower)
      ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const std::string &line : {word + " 1 2", lower + " 1 2"}) {
      smc::Test *test = smc::makeTest(line);
      ASSERT_NE(test, nullptr) << line;
      EXPECT_EQ(typeid(*test), typeid(*expected)) << line;
    }
    EXPECT_EQ(smc::makeTest(word + "X 1 2"), nullptr) << word;
  }
}

TEST(Frontend, ParsesTestsInFileOrderAndInitialisesThem) {
  const std::vector<std::string> lines = {
      "", "# SPRT 0.5 1 0.1", "  sprt 0.50 100.0 0.10 extra", "   ", "SPRT 0.25 10 0.2\r",
  };
  const std::vector<smc::Test *> tests = smc::parseTests(lines);
  ASSERT_EQ(tests.size(), 2u);
  EXPECT_EQ(tests[0]->spec, "sprt 0.5 100 0.1");
  EXPECT_EQ(tests[1]->spec, "SPRT 0.25 10 0.2");
}

TEST(FrontendDeathTest, StopsAtTheFirstBadLine) {
  struct Case {
    std::vector<std::string> lines;
    std::string error;
    const char *why;
  } cases[] = {
      {{"SPRT 0.5 100 0.1", "sprt 0.5 10 0.1", "SPRT2 0.5 10 0.1"},
       "Test unknown: SPRT2 0.5 10 0.1\n",
       "two good tests, then an unknown word"},
      {{"  bogus 1 2\r"}, "Test unknown:   bogus 1 2\r\n", "the line as read, blanks and CR kept"},
      {{"SPRT,0.9 100 0.1"}, "Test unknown: SPRT,0.9 100 0.1\n", "no blank after the keyword"},
      {{"SPRT 0.5 1 0.1", "bogus"},
       "SPRT 0.5 1 0.1 : must have T > 1\n",
       "init runs before the next line is looked at"},
      {{"SPRT 0.5 100 0.1", "SPRT 2 10 0.1", "bogus"},
       "SPRT 2 10 0.1 : must have 0 < theta < 1\n",
       "a bad second test stops before the third line"},
  };
  for (const Case &c : cases)
    EXPECT_EXIT(smc::parseTests(c.lines), testing::ExitedWithCode(1), testing::Eq(c.error))
        << c.why;
}

TEST(Frontend, UsageTextNamesTheProgram) {
  // The whole text is compared byte for byte by the end-to-end tests; here
  // only the program name, which each program supplies.
  const std::string text = smc::usageText("smcrun_par");
  const std::string head =
      "\nUsage: smcrun_par <testfile> <BooleanNet-modelfile> <checker> <property> <trace> \n\n";
  const std::string tail = "\n\nEmpty lines and lines beginning with '#' are ignored.\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

} // namespace
