// NearestName: the known name that a misspelt one most likely meant, for
// messages such as "no node 'cebpa' (did you mean 'CEBPA'?)".
#ifndef SMC_COMMON_NEARESTNAME_H
#define SMC_COMMON_NEARESTNAME_H

#include <optional>
#include <string>
#include <vector>

namespace smc {

// The name of names that equals name but for the case of ASCII letters,
// else the one at the smallest edit distance (Levenshtein: insertions,
// deletions and substitutions of one byte each) if that distance is at most
// a third of name's length (at least 1, at most 3); the first in order of
// those that tie. Nothing when no name is that close.
std::optional<std::string> nearestName(const std::string &name,
                                       const std::vector<std::string> &names);

} // namespace smc

#endif
