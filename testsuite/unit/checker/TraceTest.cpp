// The trace reader: accepted traces with the rows they yield, rejected ones
// with their exact message and position, and independence of how the bytes
// are cut into pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Trace.h"

namespace {

// A TraceReader is driven the way a caller reading a file would drive it, and everything it yields
// is gathered in one Read: success, column names, values and diagnostic. The helper read feeds the
// text in pieces, empties the reader's values after each piece and calls finish only if no piece
// failed. The tables run every text with several piece sizes, so a field, a number or a CR LF cut
// in two must give the same result as the whole text. The last test leaves the reader aside and
// checks how formatDiag shortens a long line.
struct Read {
  bool ok;
  std::vector<std::string> names;
  // All rows one after another, without separators: with two columns, the rows '0,1' and '1,2'
  // give 0, 1, 1, 2.
  std::vector<double> values;
  bltl::Diag diag;
};

Read read(const std::string &text, size_t piece) {
  bltl::TraceReader r;
  Read out{true, {}, {}, {}};
  for (size_t at = 0; at < text.size() && out.ok; at += piece) {
    out.ok = r.feed(text.data() + at, std::min(piece, text.size() - at));
    // Collected even when feed has just failed, because the rows before a bad line are still
    // delivered and KeepsRowsBeforeAnError counts on them.
    out.values.insert(out.values.end(), r.values(), r.values() + r.valueCount());
    // Without this the next round would append the same values a second time.
    r.clearValues();
  }
  if (out.ok) {
    // A last line without a line break is completed only here, and a missing header or missing
    // data can be noticed only here. For an empty text the loop above does not run at all, and
    // finish alone reports the error.
    out.ok = r.finish();
    // Picks up the row that finish may have added, as for 'time,x' followed by '0,1' with no final
    // line break.
    out.values.insert(out.values.end(), r.values(), r.values() + r.valueCount());
  }
  out.names = r.names;
  out.diag = r.diag;
  return out;
}

TEST(Trace, Accepts) {
  struct Case {
    const char *text;
    std::vector<std::string> names;
    std::vector<double> values;
    const char *why;
  } cases[] = {
      {"time,x\n0,1\n", {"time", "x"}, {0, 1}, "the smallest trace"},
      {"time,x\n0,1", {"time", "x"}, {0, 1}, "no final line break"},
      {"time\n0\n0\n", {"time"}, {0, 0}, "time alone; equal times"},
      {"\n# comment\n  \ntime , _a1,B\n#x\n\n 0 ,\t-1.5e3 , +2\n",
       {"time", "_a1", "B"},
       {0, -1500, 2},
       "blank and comment lines, blanks around fields, signs"},
      {"time,x\r\n0,.5\r\n1,5.\r\n", {"time", "x"}, {0, 0.5, 1, 5}, "CR LF; bare fractions"},
      {"time,F,X,true\n1,0,1,0\n", {"time", "F", "X", "true"}, {1, 0, 1, 0},
       "reserved words are fine as column names"},
      {"time,x\n-3,4.9e-324\n", {"time", "x"}, {-3, 4.9e-324}, "negative time, subnormal"},
      {"time,x,y,z\n0,-0,007,123456789012345\n1,1234567890123456789,2.5e1,-12\n",
       {"time", "x", "y", "z"},
       {0, -0.0, 7, 123456789012345.0, 1, 1234567890123456789.0, 25, -12},
       "integers short and long, leading zeros"},
      {"time,a,b,c\n0,1,0,1\n1, 1,0 ,1\n2,1,0,9\n3,10,0,-1\n",
       {"time", "a", "b", "c"},
       {0, 1, 0, 1, 1, 1, 0, 1, 2, 1, 0, 9, 3, 10, 0, -1},
       "one-digit fields with and without blanks, beside longer ones"},
      {"time,a,b\n9,1,-0\n10,0,1\n999999,1,0\n1000000,-7,123456789012345\n",
       {"time", "a", "b"},
       {9, 1, -0.0, 10, 0, 1, 999999, 1, 0, 1000000, -7, 123456789012345.0},
       "rows of integers only, the time's digits growing, signs, 15 digits"},
  };
  for (const Case &c : cases) {
    for (size_t piece : {size_t(1), size_t(3), size_t(1000)}) {
      Read r = read(c.text, piece);
      ASSERT_TRUE(r.ok) << c.why << ": " << r.diag.message;
      EXPECT_EQ(c.names, r.names) << c.why;
      // The values are compared exactly, with no tolerance, so each number must be read to the
      // nearest double. Since == treats -0 and 0 as equal, the sign of a zero is not part of this
      // check.
      EXPECT_EQ(c.values, r.values) << c.why << ", piece " << piece;
    }
  }
}

TEST(Trace, Rejects) {
  struct Case {
    const char *text;
    // Lines and columns count from 1. Column 0 marks an error that concerns the trace as a whole,
    // such as a missing header, and has no character to point at. A missing field is placed one
    // past the end of its line: the line '1' gives column 2.
    int line, col;
    const char *message;
    // The offending line without its line break, CR included; empty where the column is 0.
    const char *source;
  } cases[] = {
      {"", 1, 0, "the trace has no header line", ""},
      {"# only\n\n", 2, 0, "the trace has no header line", ""},
      {"time,x\n\n", 1, 0, "the trace has a header but no data line", ""},
      {"t,x\n0,1\n", 1, 1, "the first column must be 'time', not 't'", "t,x"},
      {"time,x,x\n", 1, 8, "column 'x' appears twice", "time,x,x"},
      {"time,,x\n", 1, 6, "expected a column name", "time,,x"},
      {"time,1x\n", 1, 6, "column name '1x' must start with a letter or '_'", "time,1x"},
      {"time,a-b\n", 1, 7, "column name 'a-b' may hold only letters, digits and '_'", "time,a-b"},
      {"time,a b\n", 1, 8, "expected ',' or the end of the line after a column name", "time,a b"},
      {"time,x\n0,1\n1\n", 3, 2, "expected 2 fields as in the header, found 1", "1"},
      {"time,x\n0,1,2\n", 2, 4, "expected 2 fields as in the header, found more", "0,1,2"},
      {"time,x\n0,\n", 2, 3, "expected a number in column 'x'", "0,"},
      {"time,x\n,1\n", 2, 1, "expected a number in column 'time'", ",1"},
      {"time,x\n0,abc\n", 2, 3, "expected a finite number in column 'x', found 'abc'", "0,abc"},
      {"time,x\n0,inf\n", 2, 3, "expected a finite number in column 'x', found 'inf'", "0,inf"},
      {"time,x\n0,-nan\n", 2, 3, "expected a finite number in column 'x', found '-nan'", "0,-nan"},
      {"time,x\n0,+-1\n", 2, 3, "expected a finite number in column 'x', found '+-1'", "0,+-1"},
      {"time,x\n0,1e999\n", 2, 3, "number '1e999' is out of range", "0,1e999"},
      {"time,x\n0,1x\n", 2, 4, "expected the end of the line after the number in column 'x'",
       "0,1x"},
      {"time,x,y\n0,1;1\n", 2, 4, "expected ',' after the number in column 'x'", "0,1;1"},
      {"time,x,y\n0,1,\n", 2, 5, "expected a number in column 'y'", "0,1,"},
      {"time,x\n0 1,1\n", 2, 3, "expected ',' after the number in column 'time'", "0 1,1"},
      {"time,x\n5,1\n4.5,1\n", 3, 1, "time decreases: 4.5 after 5", "4.5,1"},
      {"time,x\n10,1\n9,1\n", 3, 1, "time decreases: 9 after 10", "9,1"},
      {"time,x\n0,-\n", 2, 3, "expected a finite number in column 'x', found '-'", "0,-"},
      {"time,x,y\n0,1,2,3\n", 2, 6, "expected 3 fields as in the header, found more", "0,1,2,3"},
      {"time,x\r\n0,1\r\n1,zz\r\n", 3, 3, "expected a finite number in column 'x', found 'zz'",
       "1,zz"},
  };
  for (const Case &c : cases) {
    // Pieces of one and two bytes split the bad line itself, so its column and its quoted text
    // must not depend on where a piece began.
    for (size_t piece : {size_t(1), size_t(2), size_t(1000)}) {
      Read r = read(c.text, piece);
      ASSERT_FALSE(r.ok) << c.text;
      EXPECT_EQ(c.message, r.diag.message) << c.text;
      EXPECT_EQ(c.line, r.diag.line) << c.text;
      EXPECT_EQ(c.col, r.diag.col) << c.text;
      EXPECT_EQ(c.source, r.diag.source) << c.text;
    }
  }
}

// The rows before a bad line are delivered; nothing after it is parsed.
TEST(Trace, KeepsRowsBeforeAnError) {
  // A piece of 1000 takes in the whole text, so the good rows and the bad line arrive in a single
  // call of feed.
  Read r = read("time,x\n0,1\n1,2\n2,oops\n3,4\n", 1000);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(4, r.diag.line);
  // The bad row adds nothing, not even its time 2, which was readable: rows are delivered whole or
  // not at all.
  EXPECT_EQ((std::vector<double>{0, 1, 1, 2}), r.values);
}

TEST(Trace, CaretUnderTheColumnOfALongLine) {
  std::string line = "0";
  for (int k = 0; k < 80; ++k)
    line += ",1";
  line += ",x";
  // The line has 163 characters: '0', 80 times ',1', then ',x'. Its length is therefore also the
  // column of the final 'x', the character the caret must point at.
  bltl::Diag d{7, static_cast<int>(line.size()), "msg", line};
  std::string text = bltl::formatDiag("t.csv", d);
  // Drops the message line, leaving the shortened source line and the caret line, which the next
  // two statements separate.
  std::string shown = text.substr(text.find('\n') + 1);
  std::string first = shown.substr(0, shown.find('\n'));
  std::string caret = shown.substr(shown.find('\n') + 1);
  EXPECT_EQ(0u, text.find("bltlcheck: t.csv:7:"));
  EXPECT_LT(first.size(), 110u);
  EXPECT_EQ("...", first.substr(0, 3));
  // The caret line ends with a line break, so the caret is the last character but one. Its index
  // must be that of the 'x' in the shortened line, which shows that the caret moved along with the
  // cut.
  ASSERT_EQ('^', caret[caret.size() - 2]);
  EXPECT_EQ('x', first[caret.size() - 2]);
}

} // namespace
