// How messages show a byte count (see Limits.h).
#include "Limits.h"

namespace bltl {

std::string sizeText(size_t bytes) {
  static const char *const units[] = {"bytes", "KiB", "MiB", "GiB"};
  int unit = 0;
  while (unit < 3 && bytes >= 1024 && bytes % 1024 == 0) {
    bytes /= 1024;
    ++unit;
  }
  return std::to_string(bytes) + " " + units[unit];
}


} // namespace bltl
