// The checker's input limit (the whole property file, one trace line) and
// how messages show a byte count.
#ifndef BLTL_LIMITS_H
#define BLTL_LIMITS_H

#include <cstddef>
#include <string>

namespace bltl {

// The most bytes that bltlcheck keeps of one input: the whole property
// file, and one line of a trace. Past it the input is refused, so that no
// input (such as /dev/zero) can make the checker take more memory.
constexpr size_t maxInputBytes = size_t(1) << 30;

// A byte count for a message: "1 GiB", "64 KiB", or "100 bytes".
std::string sizeText(size_t bytes);

} // namespace bltl

#endif
