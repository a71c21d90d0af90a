// Test files and lines: splitting into lines, line classification, keyword
// matching, turning lines into tests in order and stopping at the first bad
// line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFile.h"

namespace {

// Text becomes lines, each line is classed as blank, comment or candidate, and a candidate's first
// word selects the test that parseTests builds from it. The cases below check each of these steps
// alone, then parseTests as a whole, which returns the tests built so far together with an error
// that is empty on success. Every parse here draws its seed from this source, which holds no state
// and gives 1 each time, so no case depends on another.
const smc::SeedSource seed = [] { return 1ul; };

// The first character that is not white space settles the kind, so a # further along, as in
// "SPRT#x", leaves the line a candidate. Candidate promises nothing about the keyword: "x" passes
// here and would fail only in parseTests.
TEST(TestFile, ClassifiesLines) {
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

// A line of white space alone gives an empty word, not an error. Punctuation stays in the word,
// which is why "SPRT,0.9 10" cannot match SPRT later.
TEST(TestFile, FirstWordStopsAtAnyWhiteSpace) {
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

TEST(TestFile, SplitsAtNewlineOnly) {
  using Lines = std::vector<std::string>;
  struct Case {
    // A std::string with an explicit length is needed for the NUL row: built from a plain literal,
    // "a\0b\n" would end after the "a" and test nothing.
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

// Keyword lookup goes through the registry (its own tests walk every row);
// here the front end's use of it: whole upper-cased words only.
TEST(TestFile, MatchesWholeUpperCasedKeywords) {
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
    const smc::ParsedTests parsed = smc::parseTests({c.line}, seed);
    // rfind with position 0 can match only at the start, so this asks whether the error begins
    // with the prefix. A known row may still fail for another reason, such as the bare "SPRT"
    // without parameters.
    EXPECT_EQ(parsed.error.rfind("Test unknown: ", 0) == 0, !c.known) << c.why;
    if (!c.known) {
      EXPECT_EQ(parsed.error, std::string("Test unknown: ") + c.line) << "the line as read";
    }
  }
}

TEST(TestFile, ParsesTestsInFileOrderAndInitialisesThem) {
  // The label is rebuilt from the parsed values: "0.50 100.0 0.10" becomes "0.5 100 0.1", the word
  // "extra" and the CR are dropped, and the keyword keeps its case.
  const std::vector<std::string> lines = {
      "", "# SPRT 0.5 1 0.1", "  sprt 0.50 100.0 0.10 extra", "   ", "SPRT 0.25 10 0.2\r",
  };
  const smc::ParsedTests parsed = smc::parseTests(lines, seed);
  EXPECT_EQ(parsed.error, "");
  // Must be fatal, since the next lines index both tests.
  ASSERT_EQ(parsed.tests.size(), 2u);
  EXPECT_EQ(parsed.tests[0]->label(), "sprt 0.5 100 0.1");
  EXPECT_EQ(parsed.tests[1]->label(), "SPRT 0.25 10 0.2");
}

TEST(TestFile, StopsAtTheFirstBadLine) {
  struct Case {
    std::vector<std::string> lines;
    std::string error;
    // Tests built before the bad line stay in the result and the failing one is not added, so a
    // bad second line leaves 1.
    std::size_t built;
    const char *why;
  } cases[] = {
      {{"SPRT 0.5 100 0.1", "sprt 0.5 10 0.1", "SPRT2 0.5 10 0.1"},
       "Test unknown: SPRT2 0.5 10 0.1",
       2,
       "two good tests, then an unknown word"},
      {{"  bogus 1 2\r"}, "Test unknown:   bogus 1 2\r", 0, "the line as read, blanks and CR kept"},
      {{"SPRT,0.9 100 0.1"}, "Test unknown: SPRT,0.9 100 0.1", 0, "no blank after the keyword"},
      {{"SPRT 0.5 1 0.1", "bogus"},
       "SPRT 0.5 1 0.1 : must have T > 1",
       0,
       "the checks run before the next line is looked at"},
      {{"SPRT 0.5 100 0.1", "SPRT 2 10 0.1", "bogus"},
       "SPRT 2 10 0.1 : must have 0 < theta < 1",
       1,
       "a bad second test stops before the third line"},
  };
  for (const Case &c : cases) {
    const smc::ParsedTests parsed = smc::parseTests(c.lines, seed);
    EXPECT_EQ(parsed.error, c.error) << c.why;
    EXPECT_EQ(parsed.tests.size(), c.built) << c.why;
  }
}

} // namespace
