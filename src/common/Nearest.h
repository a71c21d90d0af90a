// The nearest known name to a misspelt one, for "did you mean ...?" in the
// messages about unknown names (a property's variable, a node on the
// command line). Header only, so that every layer can use it without
// linking anything.
#ifndef SMC_NEAREST_H
#define SMC_NEAREST_H

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace smc {

namespace nearestDetail {

inline char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The optimal string alignment distance (Levenshtein's insertions,
// deletions and substitutions, plus the swap of two neighbours, each one
// edit; Damerau 1964) between a and b with letter case ignored, by the usual
// dynamic programme over three rows. Stops early with limit + 1 once every
// entry of a row exceeds limit.
inline std::size_t distance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t m = b.size();
  std::vector<std::size_t> before(m + 1), previous(m + 1), current(m + 1);
  for (std::size_t j = 0; j <= m; ++j)
    previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    std::size_t least = current[0];
    for (std::size_t j = 1; j <= m; ++j) {
      const bool same = folded(a[i - 1]) == folded(b[j - 1]);
      std::size_t d =
          std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) &&
          folded(a[i - 2]) == folded(b[j - 1]))
        d = std::min(d, before[j - 2] + 1);
      current[j] = d;
      least = std::min(least, d);
    }
    if (least > limit)
      return limit + 1;
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[m];
}

} // namespace nearestDetail

// The name among `known` that `name` most likely stands for, or "" when none
// is close. A name equal but for letter case comes first; otherwise the one
// at the fewest edits (insert, delete or change a letter, swap two
// neighbours; case ignored), allowed one edit per three letters of the
// longer of the two names, so that names of one or two letters get no
// suggestion but for case. On a tie the earlier in `known` wins. `name`
// itself, when known, is its own answer.
inline std::string nearestName(std::string_view name, const std::vector<std::string> &known) {
  for (const std::string &k : known)
    if (k == name)
      return k;
  for (const std::string &k : known)
    if (k.size() == name.size() && nearestDetail::distance(name, k, 0) == 0)
      return k;
  const std::string *best = nullptr;
  std::size_t bestDistance = 0;
  for (const std::string &k : known) {
    const std::size_t allowed = std::max(name.size(), k.size()) / 3;
    if (allowed == 0 ||
        (k.size() > name.size() ? k.size() - name.size() : name.size() - k.size()) > allowed)
      continue;
    const std::size_t d = nearestDetail::distance(name, k, allowed);
    if (d <= allowed && (!best || d < bestDistance)) {
      best = &k;
      bestDistance = d;
    }
  }
  return best ? *best : std::string();
}

} // namespace smc

#endif
