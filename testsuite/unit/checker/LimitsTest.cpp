// The size limits on input: one trace line and the whole property file,
// each refused with one clear message past its limit, whatever the piece
// size in which the bytes arrive, and without reading on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "FileText.h"
#include "Trace.h"

namespace {

// Holds copies of the reader's results, since the TraceReader itself ends with read().
struct Read {
  bool ok;
  size_t rows;
  bltl::Diag diag;
};

// Stops at the first refused piece, so rows and diag stand as they were at that refusal, and
// finish() runs only when every piece was accepted. The piece size must not be 0, or the loop
// would never advance.
Read read(const std::string &text, size_t limit, size_t piece) {
  bltl::TraceReader r(limit);
  bool ok = true;
  for (size_t at = 0; at < text.size() && ok; at += piece)
    ok = r.feed(text.data() + at, std::min(piece, text.size() - at));
  if (ok)
    ok = r.finish();
  return Read{ok, r.rows, r.diag};
}

TEST(Limits, TraceLine) {
  // A limit of 12 bytes: "time,a,b,c,d" is exactly 12.
  struct Case {
    std::string text;
    int line; // 0: accepted
    size_t rows;
    const char *why;
  } cases[] = {
      {"time,a,b,c,d\n0,0,0,0,0\n", 0, 1, "a header of exactly the limit"},
      {"time,a,b,c,d\r\n0,0,0,0,0\r\n", 1, 0, "the CR counts"},
      {"time,a\n0,0\n1,00000000001\n", 3, 1, "a data line one byte too long"},
      {"time,a\n0,0\n" + std::string(100000, '#') + "\n1,1\n", 3, 1, "a comment line"},
      {"time,a\n0,1\n" + std::string(100000, '\0'), 3, 1,
       "a line without an end, as from /dev/zero"},
      {"time,a\n0,1\n1,1", 0, 2, "a last line without a line break"},
  };
  for (const Case &c : cases) {
    // One byte at a time splits even CR from LF, 5 cuts inside lines, 4096 splits only the
    // 100000-byte cases, and the last size feeds everything at once.
    for (size_t piece : {size_t(1), size_t(5), size_t(4096), c.text.size()}) {
      Read r = read(c.text, 12, piece);
      EXPECT_EQ(c.rows, r.rows) << c.why << ", piece " << piece;
      if (c.line == 0) {
        EXPECT_TRUE(r.ok) << c.why << ": " << r.diag.message;
        continue;
      }
      ASSERT_FALSE(r.ok) << c.why << ", piece " << piece;
      EXPECT_EQ("the line is longer than the limit of 12 bytes", r.diag.message) << c.why;
      EXPECT_EQ(c.line, r.diag.line) << c.why << ", piece " << piece;
      EXPECT_EQ(0, r.diag.col) << c.why;
      EXPECT_EQ("", r.diag.source) << c.why << ": the line itself is not kept";
    }
  }
}

TEST(Limits, PropertyFile) {
  std::string path = ::testing::TempDir() + "limits-test.bltl";
  struct Case {
    size_t size, limit;
    bltl::FileText::Status status;
  } cases[] = {
      {0, 10, bltl::FileText::Status::Ok},
      {10, 10, bltl::FileText::Status::Ok},
      {11, 10, bltl::FileText::Status::TooLarge},
      {200000, 70000, bltl::FileText::Status::TooLarge},
      {200000, 200000, bltl::FileText::Status::Ok},
  };
  for (const Case &c : cases) {
    std::string content;
    // The letters repeat every 26 bytes, so a lost or doubled chunk shifts the text unless its
    // length is a multiple of 26.
    for (size_t k = 0; k < c.size; ++k)
      content += static_cast<char>('a' + k % 26);
    // Binary mode keeps the byte count exact, and "w" empties the file left by the previous case.
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    bltl::FileText t = bltl::readFileText(path.c_str(), c.limit);
    EXPECT_EQ(c.status, t.status) << c.size << " bytes, limit " << c.limit;
    // Comparing inside EXPECT_TRUE keeps up to 200000 bytes out of a failure message.
    if (c.status == bltl::FileText::Status::Ok)
      EXPECT_TRUE(content == t.text) << c.size << " bytes";
    else
      EXPECT_TRUE(t.text.empty());
  }
  // With the file gone, the same path now serves as the missing one.
  std::remove(path.c_str());
  bltl::FileText missing = bltl::readFileText(path.c_str(), 10);
  EXPECT_EQ(bltl::FileText::Status::CannotOpen, missing.status);
  EXPECT_NE(0, missing.error);
}

TEST(Limits, SizeText) {
  EXPECT_EQ("1 GiB", bltl::sizeText(bltl::maxInputBytes));
  EXPECT_EQ("3 MiB", bltl::sizeText(3 << 20));
  // 1025 KiB is more than 1 MiB but not a whole number of them, so the smaller unit is expected.
  EXPECT_EQ("1025 KiB", bltl::sizeText(1025 << 10));
  EXPECT_EQ("1000 bytes", bltl::sizeText(1000));
  EXPECT_EQ("0 bytes", bltl::sizeText(0));
}

} // namespace
