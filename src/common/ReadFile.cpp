// Reading a whole file with a size limit.
#include "ReadFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace smc {

ReadStatus readWholeFile(const std::string &path, std::string &text, std::size_t limit,
                         int *error) {
  text.clear();
  if (error != nullptr)
    *error = 0;
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (error != nullptr)
      *error = errno;
    return ReadStatus::CannotOpen;
  }
  struct stat info;
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<unsigned long long>(info.st_size) > limit) {
    std::fclose(file);
    return ReadStatus::TooLarge;
  }
  ReadStatus status = ReadStatus::Ok;
  char block[65536];
  for (;;) {
    // Never more than one byte past the limit.
    const std::size_t room = limit - text.size() + 1;
    const std::size_t got = std::fread(block, 1, room < sizeof block ? room : sizeof block, file);
    if (got == 0)
      break;
    if (got > limit - text.size()) {
      status = ReadStatus::TooLarge;
      break;
    }
    text.append(block, got);
  }
  if (status == ReadStatus::Ok && std::ferror(file)) {
    status = ReadStatus::CannotRead;
    if (error != nullptr)
      *error = errno;
  }
  std::fclose(file);
  if (status != ReadStatus::Ok)
    text.clear();
  return status;
}

} // namespace smc
