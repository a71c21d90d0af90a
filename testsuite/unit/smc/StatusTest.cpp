// The one error line of smc (Status.h): control characters that a message
// quotes from a file are spelt out, so that a \r or an escape sequence in a
// model cannot overwrite the line on a terminal; the same through a model
// read with such text in it.
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Model.h"
#include "Status.h"

namespace {

TEST(ErrorLine, SpellsOutControlCharacters) {
  const struct {
    std::string line, shown;
  } cases[] = {
      {"plain text: 'A' and ±0.05", "plain text: 'A' and ±0.05"},
      {"tab\tkept", "tab\tkept"},
      {"name 'B\r'", "name 'B\\r'"},
      {"two\nlines", "two\\nlines"},
      {"back\bspace, form\ffeed, vertical\vtab, bell\a",
       "back\\bspace, form\\ffeed, vertical\\vtab, bell\\a"},
      {"esc \x1b[2K erase", "esc \\e[2K erase"},
      {std::string("nul \0 byte", 10), "nul \\x00 byte"},
      {"unit \x1f sep, del \x7f", "unit \\x1F sep, del \\x7F"},
      {"\r\r", "\\r\\r"},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(smc::cli::visibleLine(c.line), c.shown) << c.shown;
}

TEST(ErrorLine, FailWritesTheModelsTextVisibly) {
  const std::string path = testing::TempDir() + "smc-status-esc.bn";
  {
    std::ofstream f(path, std::ios::binary);
    f << "A = False\nA* = A\n@st\x1b[2Keps 1\n";
  }
  smc::cli::ModelOptions options;
  options.path = path;
  smc::cli::ModelRun run;
  std::string error;
  ASSERT_FALSE(smc::cli::loadRun(options, run, error));
  ASSERT_NE(error.find('\x1b'), std::string::npos) << "the reader no longer quotes the setting";
  testing::internal::CaptureStderr();
  EXPECT_EQ(smc::cli::fail(error), smc::cli::statusError);
  const std::string written = testing::internal::GetCapturedStderr();
  std::remove(path.c_str());
  EXPECT_EQ(written.find('\x1b'), std::string::npos) << written;
  EXPECT_NE(written.find("'@st\\e[2Keps'"), std::string::npos) << written;
  EXPECT_EQ(written.rfind("smc: ", 0), 0u) << written;
  EXPECT_EQ(written.find('\n'), written.size() - 1) << written;
}

} // namespace
