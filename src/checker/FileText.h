// Reading a whole input file into memory, with a size limit, for the
// property file: bltlcheck reads it at once and parses the text.
#ifndef BLTL_FILETEXT_H
#define BLTL_FILETEXT_H

#include <cstddef>
#include <string>

namespace bltl {

// The most bytes that bltlcheck keeps of one input: the whole property
// file, and one line of a trace. Past it the input is refused, so that no
// input (such as /dev/zero) can make the checker take more memory.
constexpr size_t maxInputBytes = size_t(1) << 30;

// A byte count for a message: "1 GiB", "64 KiB", or "100 bytes".
std::string sizeText(size_t bytes);

struct FileText {
  enum class Status { Ok, CannotOpen, CannotRead, TooLarge };
  Status status = Status::Ok;
  int error = 0;    // errno of CannotOpen and CannotRead
  std::string text; // the whole file when Ok
};

// Reads the file at path, refusing it as TooLarge as soon as it holds more
// than limit bytes (never reading more than limit + 1 of them).
FileText readFileText(const char *path, size_t limit = maxInputBytes);

} // namespace bltl

#endif
