// Strict UTF-8 decoding and the repr() form of a character (see Unicode.h).
#include "Unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace smc::engine {

namespace {

struct Range {
  char32_t first, last;
};

// The ranges of str.isprintable() == false, generated from the interpreter
// by printable.py.
const Range notPrintable[] = {
#include "UnicodePrintable.inc"
};

bool isPrintable(char32_t cp) {
  const Range *end = std::end(notPrintable);
  const Range *r = std::upper_bound(std::begin(notPrintable), end, cp,
                                    [](char32_t c, const Range &x) { return c < x.first; });
  if (r == std::begin(notPrintable))
    return true;
  --r;
  return cp > r->last;
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

} // namespace

std::size_t decodeUtf8(std::string_view text, std::size_t pos, char32_t &cp) {
  auto byte = [&](std::size_t i) -> unsigned char {
    return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0;
  };
  unsigned char b0 = byte(0);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  // The allowed range of the second byte depends on the first (table 3-7).
  unsigned char lo = 0x80, hi = 0xBF;
  std::size_t length = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0)
      lo = 0xA0;
    else if (b0 == 0xED)
      hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0)
      lo = 0x90;
    else if (b0 == 0xF4)
      hi = 0x8F;
  }
  bool ok = length != 0 && pos + length <= text.size() && byte(1) >= lo && byte(1) <= hi;
  for (std::size_t i = 2; ok && i < length; ++i)
    ok = isContinuation(byte(i));
  if (!ok) {
    cp = 0xDC00 + b0;
    return 1;
  }
  char32_t value = b0 & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i)
    value = (value << 6) | (byte(i) & 0x3F);
  cp = value;
  return length;
}

std::size_t firstBadUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    char32_t cp;
    std::size_t length = decodeUtf8(text, pos, cp);
    // A well-formed sequence never decodes to a surrogate.
    if (cp >= 0xDC80 && cp <= 0xDCFF)
      return pos;
    pos += length;
  }
  return std::string_view::npos;
}

void appendUtf8(std::string &out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string pyReprChar(char32_t cp) {
  if (cp == '\'')
    return "\"'\"";
  if (cp == '\\')
    return "'\\\\'";
  if (cp == '\t')
    return "'\\t'";
  if (cp == '\n')
    return "'\\n'";
  if (cp == '\r')
    return "'\\r'";
  std::string out = "'";
  if (isPrintable(cp)) {
    appendUtf8(out, cp);
  } else {
    char buf[16];
    if (cp <= 0xFF)
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp));
    else if (cp <= 0xFFFF)
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
    else
      std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(cp));
    out += buf;
  }
  out += '\'';
  return out;
}

} // namespace smc::engine
