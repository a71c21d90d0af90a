// Formatting of the checker's diagnostics.
#include "Diag.h"

#include <cstdio>

namespace bltl {

namespace {

// A displayable copy of a source line: control bytes other than tab become
// '?', so that the caret line (which copies the tabs) stays aligned.
std::string printable(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
      c = '?';
  return out;
}

} // namespace

std::string formatDiag(const std::string &file, const Diag &diag) {
  std::string out = "bltlcheck: " + file;
  if (diag.line > 0) {
    out += ':' + std::to_string(diag.line);
    if (diag.col > 0)
      out += ':' + std::to_string(diag.col);
  }
  out += ": " + diag.message + '\n';
  if (diag.source.empty() || diag.col <= 0)
    return out;
  // Long lines (a trace with many columns) are shown as a window of about
  // 100 bytes around the column.
  std::string_view src = diag.source;
  size_t col = static_cast<size_t>(diag.col - 1);
  if (col > src.size())
    col = src.size();
  std::string prefix, suffix;
  if (src.size() > 120) {
    size_t from = col > 60 ? col - 60 : 0;
    size_t to = from + 100 < src.size() ? from + 100 : src.size();
    if (from > 0)
      prefix = "...";
    if (to < src.size())
      suffix = "...";
    src = src.substr(from, to - from);
    col -= from;
  }
  out += prefix + printable(src) + suffix + '\n';
  std::string caret(prefix.size(), ' ');
  for (size_t i = 0; i < col; ++i)
    caret += src[i] == '\t' ? '\t' : ' ';
  out += caret + "^\n";
  return out;
}

std::string lineText(std::string_view text, int line) {
  size_t begin = 0;
  for (int l = 1; l < line; ++l) {
    size_t nl = text.find('\n', begin);
    if (nl == std::string_view::npos)
      return "";
    begin = nl + 1;
  }
  size_t end = text.find('\n', begin);
  if (end == std::string_view::npos)
    end = text.size();
  if (end > begin && text[end - 1] == '\r')
    --end;
  return std::string(text.substr(begin, end - begin));
}

std::string quote(std::string_view text) {
  std::string out;
  size_t n = text.size() < 24 ? text.size() : 24;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (n < text.size())
    out += "...";
  return out;
}

} // namespace bltl
