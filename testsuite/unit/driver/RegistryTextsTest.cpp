// The texts that list the tests, walked against the registry: the usage
// text carries every row's usage line under its family's heading, and the
// manual page and the README carry every row with its parameters.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Frontend.h"
#include "Registry.h"

namespace {

// The path is taken from the source tree, not from the working directory. A file that cannot be
// opened gives an empty string, which the callers assert against so that the cause is named once
// instead of once for each row.
std::string readSource(const std::string &path) {
  std::ifstream in(std::string(SMC_SOURCE_DIR) + "/" + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Joins a row's parameter names with the markup of one document. With parameters a and b, the
// README's " <", "> <" and ">` |" give " <a> <b>` |"; a row without parameters gives before and
// after alone.
std::string names(const smc::TestRow &row, const char *before, const char *between,
                  const char *after) {
  std::string text = before;
  for (std::size_t i = 0; i < row.params.size(); ++i)
    text += (i == 0 ? "" : between) + std::string(row.params[i].name);
  return text + after;
}

TEST(RegistryTexts, UsageTextCarriesEveryRowUnderItsFamily) {
  const std::string usage = smc::usageText("smcrun");
  const std::string::size_type hypotheses = usage.find("\nHypothesis test:\n");
  const std::string::size_type estimators = usage.find("\nEstimation methods:\n");
  ASSERT_NE(hypotheses, std::string::npos);
  ASSERT_NE(estimators, std::string::npos);
  for (const smc::TestRow &row : smc::registry()) {
    // The newline on both sides makes the usage line match only as a whole line, not as the start
    // of a longer one.
    const std::string::size_type at = usage.find("\n" + smc::usageLine(row) + "\n");
    ASSERT_NE(at, std::string::npos) << row.keyword;
    // Position in the text stands for the family: a hypothesis row lies between the two headings,
    // and any other row after the second.
    if (row.family == smc::Family::Hypothesis)
      EXPECT_TRUE(at > hypotheses && at < estimators) << row.keyword;
    else
      EXPECT_GT(at, estimators) << row.keyword;
  }
}

TEST(RegistryTexts, ManualPageCarriesEveryRow) {
  const std::string page = readSource("man/smcrun.1");
  ASSERT_FALSE(page.empty()) << "man/smcrun.1 not found";
  for (const smc::TestRow &row : smc::registry()) {
    // For parameters a and b the entry ends in " \fIa b\fP" and a newline, so one pair of font
    // changes encloses all the names.
    const std::string entry = std::string(".B ") + row.shown + names(row, " \\fI", " ", "\\fP\n");
    EXPECT_NE(page.find(entry), std::string::npos) << "missing: " << entry;
  }
}

TEST(RegistryTexts, ReadmeTableCarriesEveryRow) {
  const std::string readme = readSource("README.md");
  ASSERT_FALSE(readme.empty()) << "README.md not found";
  for (const smc::TestRow &row : smc::registry()) {
    const std::string entry = std::string("| `") + row.shown + names(row, " <", "> <", ">` |");
    EXPECT_NE(readme.find(entry), std::string::npos) << "missing: " << entry;
  }
}

} // namespace
