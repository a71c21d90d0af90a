// Starting the threads of a team so that a system without one more thread
// to give (std::thread's std::system_error: EAGAIN under `ulimit -u`, too
// little address space for a stack under `ulimit -v`) ends in one error
// line rather than in std::terminate: the threads started so far are told
// to stop and are joined, and the error is thrown on with the thread's
// number in its text, for the program's top level to report. A team whose
// stacks alone exceed the address-space limit is refused so before any of
// its threads starts (the threads that did start would take the room that
// the rest of the run needs: an allocation would fail at random).
#ifndef SMC_ENGINE_TEAM_H
#define SMC_ENGINE_TEAM_H

#include <pthread.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace smc::engine {

// Throws std::system_error (ENOMEM) when `threads` new threads' default
// stacks (pthread_getattr_default_np: RLIMIT_STACK's size, as `ulimit -s`
// sets) exceed the address-space limit (RLIMIT_AS, `ulimit -v`); a team of
// `team` threads is named.
inline void checkTeamStacks(unsigned threads, unsigned team) {
  struct rlimit r;
  if (threads == 0 || getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
    return;
  pthread_attr_t attributes;
  std::size_t stack = 0;
  if (pthread_getattr_default_np(&attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  }
  if (stack == 0 || static_cast<long double>(threads) * stack <= r.rlim_cur)
    return;
  const std::uint64_t mib = std::uint64_t{1} << 20;
  throw std::system_error(
      std::make_error_code(std::errc::not_enough_memory),
      "cannot start a team of " + std::to_string(team) + " threads with stacks of " +
          std::to_string(stack / mib) + " MiB each in an address space of " +
          std::to_string(static_cast<std::uint64_t>(r.rlim_cur) / mib) + " MiB (ulimit -v)");
}

// Appends start(t) for t = first .. count - 1 to team (checkTeamStacks
// first); on a failure calls stop(), joins team and throws
// std::system_error ("cannot start thread T of COUNT: " and the reason).
template <class Start, class Stop>
void startTeam(std::vector<std::thread> &team, unsigned first, unsigned count, Start start,
               Stop stop) {
  if (count > first)
    checkTeamStacks(count - first, count);
  for (unsigned t = first; t < count; ++t) {
    try {
      team.push_back(start(t));
    } catch (const std::system_error &e) {
      stop();
      for (std::thread &th : team)
        th.join();
      team.clear();
      throw std::system_error(e.code(), "cannot start thread " + std::to_string(t + 1) + " of " +
                                            std::to_string(count));
    }
  }
}

} // namespace smc::engine

#endif
