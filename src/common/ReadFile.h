// Reading a whole file into memory, with a size limit, for inputs that are
// parsed only once they are complete (a test file, a property).
#ifndef SMC_READFILE_H
#define SMC_READFILE_H

#include <cstddef>
#include <string>

namespace smc {

enum class ReadStatus { Ok, CannotOpen, CannotRead, TooLarge };

// The size limit of the files the programs read whole: 1 GiB.
constexpr std::size_t readLimit = std::size_t(1) << 30;

// Reads the file at path, in binary mode, into text. A read error after a
// successful open (a folder opens but cannot be read) is CannotRead, not an
// empty file. More than limit bytes is TooLarge: a regular file is judged by
// its size before anything is read, anything else (a pipe, a device such as
// /dev/zero) as soon as the bytes read pass the limit. text holds the file
// only when the result is Ok.
ReadStatus readWholeFile(const std::string &path, std::string &text, std::size_t limit);

} // namespace smc

#endif
