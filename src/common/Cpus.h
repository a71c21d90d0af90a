// The number of CPUs this process may run on, the default thread count of
// the programs that choose one themselves.
#ifndef SMC_CPUS_H
#define SMC_CPUS_H

namespace smc {

// The CPUs in the process's affinity mask (sched_getaffinity), which
// taskset, a cgroup's cpuset and an MPI launcher's core binding narrow:
// under `taskset -c 0,1` it is 2, for an MPI rank bound to one core 1.
// Where the mask cannot be read, the CPUs online. At least 1.
unsigned usableCpus();

} // namespace smc

#endif
