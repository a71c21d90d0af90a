// The lexical rules of names that the property language and the trace
// header share: which characters a name is made of, and the words of the
// property language that cannot be variable names unless quoted.
#ifndef BLTL_NAMES_H
#define BLTL_NAMES_H

#include <string_view>

namespace bltl {

inline bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

inline bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// The reserved words of the property language.
enum class Keyword { None, F, G, X, U, True, False };

inline Keyword keyword(std::string_view word) {
  struct Entry {
    std::string_view word;
    Keyword keyword;
  };
  static constexpr Entry table[] = {{"F", Keyword::F},       {"G", Keyword::G},
                                    {"X", Keyword::X},       {"U", Keyword::U},
                                    {"true", Keyword::True}, {"false", Keyword::False}};
  for (const Entry &e : table)
    if (e.word == word)
      return e.keyword;
  return Keyword::None;
}

// True for the words that cannot be variable names unless quoted.
inline bool isReserved(std::string_view word) { return keyword(word) != Keyword::None; }

} // namespace bltl

#endif
