// The reader of trace files, fed with the bytes of the file piece by piece.
//
// Format: CSV text. The first line that is neither blank nor a '#' comment
// is the header: comma-separated names, the first one "time". Every further
// line holds one finite decimal number per column; spaces and tabs around a
// field are allowed, a line may end in CR LF, blank and '#' lines are
// skipped, times never decrease, and there is at least one data line. A
// line may hold at most maxInputBytes bytes.
// Numbers are parsed with std::from_chars (no locale, no allocation); a row
// of integers of at most 15 digits, written without blanks, takes a fast
// path that gives the same values and the same diagnostics.
#ifndef BLTL_TRACE_H
#define BLTL_TRACE_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Diag.h"
#include "Limits.h"

namespace bltl {

class TraceReader {
public:
  // maxLine: the longest line accepted, in bytes without its line break;
  // a longer one is an error, found before the reader holds more of it.
  explicit TraceReader(size_t maxLine = maxInputBytes) : maxLine(maxLine) {}

  // Parses every complete line among the bytes and keeps a last, incomplete
  // line for the next call. Returns false at the first error (diag says
  // where); the rows of the lines before it are in values(), and later calls
  // do nothing.
  bool feed(const char *data, size_t size);

  // The end of the input: parses a last line that has no line break and
  // checks that the trace had a header and at least one data line.
  bool finish();

  bool hasHeader() const { return !names.empty(); }

  std::vector<std::string> names; // the header's column names, "time" first
  // The rows parsed since the last clearValues(), row by row, time first:
  // valueCount() values, names.size() to a row.
  const double *values() const { return store.get(); }
  size_t valueCount() const { return held; }
  void clearValues() { held = 0; }

  size_t rows = 0; // data rows parsed in all
  int line = 0;    // lines consumed
  bool failed = false;
  Diag diag;

private:
  bool parseLine(const char *begin, const char *end);
  bool parseHeader(const char *begin, const char *end);
  bool parseRow(const char *begin, const char *end);
  bool fail(const char *begin, const char *end, const char *at, std::string message);
  bool tooLong();
  bool keepPending(const char *begin, const char *end);

  size_t maxLine;

  std::string pending;             // the incomplete last line fed so far
  std::unique_ptr<double[]> store; // the rows held, in its first `held` values
  size_t capacity = 0;
  size_t held = 0;
  double lastTime = 0;
  int headerLine = 0;
};

} // namespace bltl

#endif
