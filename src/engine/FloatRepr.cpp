// Python's repr() of a float, for the .bn writer's @noise lines (see
// FloatRepr.h).
#include "FloatRepr.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace smc::engine {

std::string pyFloatRepr(double x) {
  // Shortest round-trip digits from to_chars, laid out as CPython's
  // float_repr_style "short" does (Objects/floatobject.c, format 'r').
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string sci(buf, r.ptr);
  std::string sign;
  if (!sci.empty() && sci[0] == '-') {
    sign = "-";
    sci.erase(0, 1);
  }
  if (sci == "inf" || sci == "nan")
    return sign + sci;
  std::size_t e = sci.find('e');
  std::string digits = sci.substr(0, e);
  int exp10 = std::atoi(sci.c_str() + e + 1);
  if (digits.size() > 1)
    digits.erase(1, 1); // the point
  int decpt = exp10 + 1;  // value = 0.DIGITS * 10^decpt
  if (digits == "0")
    decpt = 1;
  std::string out;
  if (decpt <= -4 || decpt > 16) {
    out = digits.substr(0, 1);
    if (digits.size() > 1)
      out += "." + digits.substr(1);
    int ex = decpt - 1;
    char eb[16];
    std::snprintf(eb, sizeof eb, "e%c%02d", ex < 0 ? '-' : '+', ex < 0 ? -ex : ex);
    out += eb;
  } else if (decpt <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-decpt), '0') + digits;
  } else if (static_cast<std::size_t>(decpt) >= digits.size()) {
    out = digits + std::string(static_cast<std::size_t>(decpt) - digits.size(), '0') + ".0";
  } else {
    out = digits.substr(0, static_cast<std::size_t>(decpt)) + "." +
          digits.substr(static_cast<std::size_t>(decpt));
  }
  return sign + out;
}

} // namespace smc::engine
