// The registry: every row well formed, keywords found as whole upper-cased
// words, parameters read in order into the label, the checks run in order
// (the first failing one reports), and the factory building the row's test.
#include <gtest/gtest.h>

#include "Support.h"

#include <cctype>
#include <set>
#include <string>

#include "Registry.h"

namespace {

std::string upper(std::string word) {
  for (char &ch : word)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return word;
}

TEST(Registry, EveryRowIsWellFormed) {
  std::set<std::string> keywords;
  for (const smc::TestRow &row : smc::registry()) {
    EXPECT_TRUE(keywords.insert(row.keyword).second) << "duplicate keyword " << row.keyword;
    EXPECT_EQ(upper(row.shown), row.keyword) << "the usage text spells the keyword itself";
    EXPECT_FALSE(row.params.empty()) << row.keyword;
    std::set<std::string> names;
    for (const smc::ParamSpec &param : row.params)
      EXPECT_TRUE(names.insert(param.name).second) << row.keyword << ": " << param.name;
    EXPECT_FALSE(row.refusals.empty()) << row.keyword;
    for (const char *message : row.refusals)
      EXPECT_EQ(std::string(message).compare(0, 3, " : "), 0) << message;
    EXPECT_TRUE(static_cast<bool>(row.make)) << row.keyword;
  }
}

// Every keyword, in any case, finds its own row; a longer word, a prefix or
// the keyword glued to more finds none, so that BFT never takes BFTI's lines.
TEST(Registry, FindsWholeUpperCasedKeywords) {
  for (const smc::TestRow &row : smc::registry()) {
    const std::string word = row.keyword;
    std::string lower = word;
    for (char &ch : lower)
      ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const std::string &line : {word + " 1 2", lower + " 1 2", "  \t" + word, word})
      EXPECT_EQ(smc::findRow(line), &row) << '"' << line << '"';
    for (const std::string &line : {word + "X 1 2", word.substr(1), "x" + word, word + ",1 2"})
      EXPECT_EQ(smc::findRow(line), nullptr) << '"' << line << '"';
  }
}

// Reading a row's parameters: in order into the label; what fails to read
// is 0, so that every row's checks refuse a line with no number at all,
// each with its first check's message.
TEST(Registry, ALineWithoutNumbersFailsTheFirstCheck) {
  for (const smc::TestRow &row : smc::registry()) {
    const std::string line = std::string(row.shown) + " x";
    const smc::Built b = smc::buildTest(row, line, [] { return 1ul; });
    EXPECT_EQ(b.test, nullptr) << line;
    EXPECT_EQ(b.error.text(), line + row.refusals.front()) << line;
  }
}

// The first number that cannot be read is named with its row's usage
// phrase, whether it is missing or malformed; the checks still run on the
// zeros, so the driver programs' refusal is unchanged. A line read in full
// (extra words after the last number included) has nothing unread.
TEST(Registry, NamesTheFirstNumberThatCannotBeRead) {
  struct Case {
    const char *line;
    const char *unread;
    const char *error;
    const char *why;
  } cases[] = {
      {"CHB 0.01", "CHB 0.01: missing the coverage probability", "CHB 0.01 : must have c > 0",
       "the last number missing"},
      {"SPRT 0.5", "SPRT 0.5: missing the threshold T", "SPRT 0.5 : must have T > 1",
       "the first missing one is named"},
      {"SPRT 0.5 10 0.1x", "", "", "a number read up to a letter is read"},
      {"BFT 0.5 x 1 1", "BFT 0.5 x 1 1: bad number for the threshold T",
       "BFT 0.5 x 1 1 : must have T > 1", "a word where a number belongs"},
      {"SPRT 0.5 1e999 0.1", "SPRT 0.5 1e999 0.1: bad number for the threshold T",
       "SPRT 0.5 1e999 0.1 : must have 0 < delta < 0.5",
       "out of range: the largest double, then zeros"},
      {"CHB 0.1 0.9   \r", "", "", "trailing white space"},
      {"CHB 0.1 0.9 extra", "", "", "words after the last number"},
  };
  for (const Case &c : cases) {
    const smc::TestRow *row = smc::findRow(c.line);
    ASSERT_NE(row, nullptr) << c.line;
    const smc::Built b = smc::buildTest(*row, c.line, [] { return 1ul; });
    EXPECT_EQ(b.unread ? b.unread->text() : "", c.unread) << c.why;
    EXPECT_EQ(b.test == nullptr ? b.error.text() : "", c.error) << c.why;
  }
}

// The factory builds the row's test with the row's keyword, family and
// parameters; the seed source is called only by a test that has a
// generator, and then once.
TEST(Registry, BuildsTheRowsTestAndSeedsOnlyWhereNeeded) {
  const struct {
    const char *line;
    int seedCalls;
  } cases[] = {
      {"SPRT 0.5 100 0.1", 0},      {"BFT 0.5 100 1 1", 0}, {"BFTI 0.5 100 1 1 0.1", 0},
      {"Lai 0.5 0.001", 1},         {"CHB 0.1 0.9", 0},     {"BEST 0.1 0.9 1 1", 0},
      {"WALD 0.5 0.1 0.05 0.1", 0}, {"CS 0.05 0.95", 0},
  };
  std::set<std::string> seen;
  for (const auto &c : cases) {
    const smc::TestRow *row = smc::findRow(c.line);
    ASSERT_NE(row, nullptr) << c.line;
    int calls = 0;
    const smc::Built b = smc::buildTest(*row, c.line, [&] {
      ++calls;
      return 1ul;
    });
    ASSERT_NE(b.test, nullptr) << c.line << b.error.reason;
    EXPECT_EQ(calls, c.seedCalls) << c.line;
    const smc::Result result = b.test->result();
    EXPECT_EQ(result.label, c.line);
    EXPECT_EQ(result.keyword, row->keyword);
    EXPECT_EQ(result.family, row->family);
    ASSERT_EQ(result.parameters.all().size(), row->params.size()) << c.line;
    for (std::size_t i = 0; i < row->params.size(); ++i)
      EXPECT_STREQ(result.parameters.all()[i].name, row->params[i].name);
    seen.insert(row->keyword);
  }
  EXPECT_EQ(seen.size(), smc::registry().size()) << "a case for every row";
}

TEST(Registry, UsageLineNamesTitleKeywordAndParameters) {
  EXPECT_EQ(smc::usageLine(*smc::findRow("SPRT")),
            " Sequential Probability Ratio Test: SPRT <theta> <threshold T> "
            "<indifference region delta>");
  EXPECT_EQ(smc::usageLine(*smc::findRow("LAI")), " Lai's test: Lai <theta> <cost per sample>");
}

} // namespace
