// The nearest known name (NearestName.h): a case-insensitive match, else
// the smallest Levenshtein distance, by the two-row dynamic programme of
// Wagner and Fischer (J. ACM 21(1), 1974).
#include "NearestName.h"

#include <algorithm>
#include <cstddef>

namespace smc {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i]))
      return false;
  return true;
}

std::size_t distance(const std::string &a, const std::string &b) {
  std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j)
    previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j)
      current[j] = std::min(
          {previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    std::swap(previous, current);
  }
  return previous[b.size()];
}

} // namespace

std::optional<std::string> nearestName(const std::string &name,
                                       const std::vector<std::string> &names) {
  for (const std::string &n : names)
    if (equalIgnoringCase(n, name))
      return n;
  const std::size_t cutoff = std::clamp<std::size_t>(name.size() / 3, 1, 3);
  std::optional<std::string> best;
  std::size_t bestDistance = cutoff + 1;
  for (const std::string &n : names) {
    // Names whose lengths differ by more than the cutoff cannot be close.
    const std::size_t gap =
        n.size() > name.size() ? n.size() - name.size() : name.size() - n.size();
    if (gap > cutoff)
      continue;
    const std::size_t d = distance(name, n);
    if (d < bestDistance) {
      bestDistance = d;
      best = n;
    }
  }
  return best;
}

} // namespace smc
