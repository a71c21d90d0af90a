// usableCpus (see Cpus.h): the affinity mask read with a CPU set as large as
// the kernel's, which may exceed glibc's fixed cpu_set_t of 1024 CPUs.
#include "Cpus.h"

#include <sched.h>
#include <unistd.h>

#include <cerrno>

namespace smc {

unsigned usableCpus() {
  // The kernel refuses (EINVAL) a set smaller than its own mask: grow it.
  for (int cpus = 1024; cpus <= (1 << 22); cpus *= 2) {
    cpu_set_t *set = CPU_ALLOC(static_cast<unsigned>(cpus));
    if (!set)
      break;
    const std::size_t size = CPU_ALLOC_SIZE(static_cast<unsigned>(cpus));
    CPU_ZERO_S(size, set);
    const int got = sched_getaffinity(0, size, set);
    const int error = errno;
    const int count = got == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (got == 0 && count > 0)
      return static_cast<unsigned>(count);
    if (got != 0 && error == EINVAL)
      continue;
    break;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

} // namespace smc
