// usableMemory, threadLimit and memoryText (see Resources.h).
#include "Resources.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>

namespace smc {

namespace {

// A number from a one-line kernel file ("max" and unreadable files give
// no limit).
std::uint64_t fileLimit(const char *path) {
  std::ifstream in(path);
  std::uint64_t v = 0;
  // For "max" or a file that did not open the extraction fails, and v is then no usable limit, so
  // the largest value is returned instead and drops out of a minimum.
  if (in >> v)
    return v;
  return std::numeric_limits<std::uint64_t>::max();
}

std::uint64_t softLimit(int resource) {
  struct rlimit r;
  // A failed query counts as unlimited, just as RLIM_INFINITY does.
  if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
    return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(r.rlim_cur);
}

} // namespace

std::uint64_t usableMemory() {
  std::uint64_t bytes = std::numeric_limits<std::uint64_t>::max();
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  // sysconf gives -1 for a value it cannot tell; bytes then stays at the maximum and only the two
  // resource limits can lower the result.
  if (pages > 0 && size > 0)
    bytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
  return std::min({bytes, softLimit(RLIMIT_AS), softLimit(RLIMIT_DATA)});
}

std::uint64_t threadLimit(std::string *what) {
  struct Limit {
    std::uint64_t value;
    const char *name;
  };
  const Limit limits[] = {
      {fileLimit("/proc/sys/kernel/pid_max"), "the kernel's pid_max"},
      {fileLimit("/proc/sys/kernel/threads-max"), "the kernel's threads-max"},
      {fileLimit("/sys/fs/cgroup/pids.max"), "the cgroup's pids.max"},
      {geteuid() == 0 ? std::numeric_limits<std::uint64_t>::max() : softLimit(RLIMIT_NPROC),
       "the process limit RLIMIT_NPROC (ulimit -u)"}};
  const Limit *least = &limits[0];
  // The strict comparison keeps the earlier entry on a tie, so pid_max is named when no limit is
  // known.
  for (const Limit &l : limits)
    if (l.value < least->value)
      least = &l;
  if (what)
    *what = least->name;
  return least->value;
}

std::string memoryText(double bytes) {
  static const char *const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB",
                                      "PiB",   "EiB", "ZiB", "YiB"};
  double v = bytes;
  int unit = 0;
  // Stopping at 8 keeps unit inside the nine names: 1610612736 is divided three times, giving 1.5
  // and "GiB".
  while (unit < 8 && v >= 1024) {
    v /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 || v >= 100 ? "%.0f" : "%.1f", v);
  std::string t = text;
  // 2 GiB is printed as "2.0" and becomes "2"; the size test keeps the subtraction from wrapping
  // for one-digit text.
  if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0)
    t.resize(t.size() - 2);
  return t + " " + units[unit];
}

} // namespace smc
