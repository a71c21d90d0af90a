// The error line of a study (see Status.h).
#include "Status.h"

#include <cstdio>
#include <string>

namespace smc::cli {

std::string visibleLine(const std::string &line) {
  std::string out;
  out.reserve(line.size());
  for (const char c : line) {
    // Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 could compare below
    // 0x20 and be escaped.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7f) {
      out += c;
      continue;
    }
    switch (c) {
    case '\t':
      out += c;
      break;
    case '\r':
      out += "\\r";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\v':
      out += "\\v";
      break;
    case '\a':
      out += "\\a";
      break;
    case '\x1b':
      out += "\\e";
      break;
    default: {
      // Holds the backslash, x, two digits and the terminator; u is below 0x80 here, so DEL gives
      // \x7F.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
    }
  }
  return out;
}

int fail(const std::string &line) {
  // The closing newline is added after visibleLine, which would otherwise spell it out as \n.
  std::fprintf(stderr, "smc: %s\n", visibleLine(line).c_str());
  std::fflush(stderr);
  return statusError;
}

} // namespace smc::cli
