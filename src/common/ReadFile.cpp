// Reading a whole file with a size limit.
#include "ReadFile.h"

#include <sys/stat.h>

#include <cstdio>

namespace smc {

ReadStatus readWholeFile(const std::string &path, std::string &text, std::size_t limit) {
  text.clear();
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    return ReadStatus::CannotOpen;
  struct stat info;
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<unsigned long long>(info.st_size) > limit) {
    std::fclose(file);
    return ReadStatus::TooLarge;
  }
  ReadStatus status = ReadStatus::Ok;
  char block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    // The subtraction cannot wrap, since text never grows past limit. With a limit of 100000, a
    // first block of 65536 leaves 34464, so a second full block ends as TooLarge before it is
    // appended.
    if (got > limit - text.size()) {
      status = ReadStatus::TooLarge;
      break;
    }
    text.append(block, got);
  }
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
  if (status == ReadStatus::Ok && std::ferror(file))
    status = ReadStatus::CannotRead;
  std::fclose(file);
  if (status != ReadStatus::Ok)
    text.clear();
  return status;
}

} // namespace smc
