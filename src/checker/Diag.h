// Diagnostics of the trace checker: a position in an input file, a message
// and the text of the offending line. The parser and the trace reader return
// them as data; only the program prints them.
#ifndef BLTL_DIAG_H
#define BLTL_DIAG_H

#include <string>
#include <string_view>

namespace bltl {

struct Diag {
  int line = 0; // 1-based; 0 when the message concerns the whole file
  int col = 0;  // 1-based byte column; 0 when no column applies
  std::string message;
  std::string source; // the offending line without its line break; may be empty
};

// The report of a diagnostic for the named file: "bltlcheck: FILE:LINE:COL:
// message", then, when the line is known, the line and a caret under the
// column. Every line ends with a newline.
std::string formatDiag(const std::string &file, const Diag &diag);

// The text of the given 1-based line of a text, without its line break
// (and without a CR before it); empty past the end.
std::string lineText(std::string_view text, int line);

// A short quotation of input text for a message: at most 24 bytes, with
// control bytes and bytes outside ASCII shown as "\xNN".
std::string quote(std::string_view text);

} // namespace bltl

#endif
