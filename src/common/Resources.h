// What the machine can give this process, for the checks that refuse a
// request before trying it: the memory it may allocate (a count option
// whose memory exceeds it is refused with one line) and the threads it can
// start at most (a team larger than that could never start, and trying
// takes every free process slot of the machine first).
#ifndef SMC_RESOURCES_H
#define SMC_RESOURCES_H

#include <cstdint>
#include <string>

namespace smc {

// The bytes this process may allocate at most: the machine's physical
// memory, or less under an address-space or data-size limit (RLIMIT_AS,
// RLIMIT_DATA: `ulimit -v`, `ulimit -d`).
std::uint64_t usableMemory();

// The most threads one process of this machine can run: the smallest of
// the kernel's pid_max and threads-max, the pids.max of the cgroup
// hierarchy's root as this process sees it and, unless the process runs as
// root (which the kernel exempts), its RLIMIT_NPROC. A larger team can
// never start; a smaller one may still fail when other processes hold the
// slots. what names the limit that decided it ("the kernel's pid_max").
std::uint64_t threadLimit(std::string *what = nullptr);

// A size for messages, in binary units with up to one decimal: "512 MiB",
// "1.5 GiB", "256 GiB" (a double, so that a product too large for 64 bits
// can be said).
std::string memoryText(double bytes);

} // namespace smc

#endif
