// readWholeFile: every byte of a file, the size limit (for regular files by
// their size, for devices and pipes by what was read) and the three errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ReadFile.h"

namespace {

// A file in a fresh temporary folder, removed with the folder.
class ReadFileTest : public ::testing::Test {
protected:
  // mkdtemp overwrites the X's of its argument with the name it made, so the pattern has to be a
  // writable array. If it fails, the assertion leaves dir empty and the test body is not run.
  void SetUp() override {
    char pattern[] = "/tmp/smc-readfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string write(const std::string &name, const std::string &content) {
    const std::string path = dir + "/" + name;
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before its path is handed to the reader.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string dir;
};

TEST_F(ReadFileTest, ReadsEveryByteUpToTheLimit) {
  // The explicit length 6 keeps the NUL and the c after it; without it the string would end after
  // b. The whole content is 200006 bytes.
  const std::string content = std::string("a\r\nb\0c", 6) + std::string(200000, 'x');
  struct Case {
    std::size_t limit;
    smc::ReadStatus status;
    const char *why;
  } cases[] = {
      {content.size() + 1, smc::ReadStatus::Ok, "under the limit"},
      {content.size(), smc::ReadStatus::Ok, "exactly the limit"},
      {content.size() - 1, smc::ReadStatus::TooLarge, "one byte over"},
      {0, smc::ReadStatus::TooLarge, "a limit of 0"},
  };
  const std::string path = write("f.txt", content);
  for (const Case &c : cases) {
    // Starting from "old" shows that a successful read replaces the text and that a refused one
    // leaves it empty.
    std::string text = "old";
    EXPECT_EQ(smc::readWholeFile(path, text, c.limit), c.status) << c.why;
    EXPECT_EQ(text, c.status == smc::ReadStatus::Ok ? content : "") << c.why;
  }
  std::string text = "old";
  EXPECT_EQ(smc::readWholeFile(write("empty.txt", ""), text, 0), smc::ReadStatus::Ok);
  EXPECT_EQ(text, "");
}

TEST_F(ReadFileTest, ADeviceIsStoppedAtTheLimit) {
  std::string text;
  // /dev/zero never ends and has no useful size, so the call can return only by counting what it
  // reads.
  EXPECT_EQ(smc::readWholeFile("/dev/zero", text, 100000), smc::ReadStatus::TooLarge);
  EXPECT_EQ(text, "");
}

TEST_F(ReadFileTest, ErrorsSayWhatFailed) {
  std::string text;
  EXPECT_EQ(smc::readWholeFile(dir + "/missing", text, smc::readLimit),
            smc::ReadStatus::CannotOpen);
  EXPECT_EQ(smc::readWholeFile(dir, text, smc::readLimit), smc::ReadStatus::CannotRead)
      << "a folder opens but cannot be read";
}

} // namespace
