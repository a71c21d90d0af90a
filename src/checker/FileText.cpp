// Whole-file reading with a size limit (see FileText.h).
#include "FileText.h"

#include <cerrno>
#include <cstdio>

namespace bltl {

std::string sizeText(size_t bytes) {
  static const char *const units[] = {"bytes", "KiB", "MiB", "GiB"};
  int unit = 0;
  // Only exact multiples move up a unit, so nothing is rounded: 65536 gives "64 KiB", 1536 stays
  // "1536 bytes".
  while (unit < 3 && bytes >= 1024 && bytes % 1024 == 0) {
    bytes /= 1024;
    ++unit;
  }
  return std::to_string(bytes) + " " + units[unit];
}

FileText readFileText(const char *path, size_t limit) {
  FileText out;
  std::FILE *f = std::fopen(path, "rb");
  if (!f) {
    out.status = FileText::Status::CannotOpen;
    out.error = errno;
    return out;
  }
  char buf[65536];
  for (;;) {
    // Never ask for more than one byte past the limit.
    size_t room = limit - out.text.size() + 1;
    size_t n = std::fread(buf, 1, room < sizeof buf ? room : sizeof buf, f);
    if (n == 0)
      break;
    // The text never exceeds limit, so the subtraction cannot wrap. With limit 10 and 8 bytes
    // kept, up to 3 are requested; getting 3 proves the excess.
    if (n > limit - out.text.size()) {
      out.status = FileText::Status::TooLarge;
      out.text.clear();
      break;
    }
    out.text.append(buf, n);
  }
  // fread returns 0 at the end of the file and on failure alike; ferror tells them apart.
  if (out.status == FileText::Status::Ok && std::ferror(f)) {
    out.status = FileText::Status::CannotRead;
    // Read before fclose, which may change errno.
    out.error = errno;
    out.text.clear();
  }
  std::fclose(f);
  return out;
}

} // namespace bltl
