// Unicode helpers of the model reader: strict UTF-8 decoding (the check
// that a file is UTF-8 text, as the interpreter's strict decoder makes it)
// and the repr() form of one character, so that a message about an
// unexpected character reads exactly as the Python reader's.
#ifndef SMC_ENGINE_UNICODE_H
#define SMC_ENGINE_UNICODE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace smc::engine {

// Decodes the character that starts at text[pos] (pos < text.size()) into
// cp and returns its length in bytes. A byte that starts no well-formed
// sequence (Unicode 14, table 3-7: no overlong forms, no surrogates,
// nothing above U+10FFFF) decodes alone, as U+DC00 + byte.
std::size_t decodeUtf8(std::string_view text, std::size_t pos, char32_t &cp);

// The offset of the first byte that starts no well-formed character (the
// position the interpreter's strict decoder reports), or npos for UTF-8
// text.
std::size_t firstBadUtf8(std::string_view text);

// Appends the UTF-8 form of a code point (surrogates included, as the
// escaped bytes they stand for are never written back).
void appendUtf8(std::string &out, char32_t cp);

// repr() of the one-character string: 'c', "'" for the quote, '\\' for the
// backslash, and \t \n \r \xhh \uhhhh \Uhhhhhhhh for what is not printable.
std::string pyReprChar(char32_t cp);

} // namespace smc::engine

#endif
