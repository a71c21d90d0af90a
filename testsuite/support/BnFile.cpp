// The .bn reader on a file (BnFile.h).
#include "BnFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace smc::engine {

ReadResult readBnFile(const std::string &path) {
  std::string text;
  int reason = 0;
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
      text.append(buf, got);
    if (std::ferror(f))
      reason = errno ? errno : EIO;
    std::fclose(f);
  } else {
    reason = errno;
  }
  if (reason != 0) {
    ReadResult r;
    r.error = Diagnostic{0, std::string("cannot read the model: ") + std::strerror(reason)};
    return r;
  }
  return readBn(text);
}

} // namespace smc::engine
