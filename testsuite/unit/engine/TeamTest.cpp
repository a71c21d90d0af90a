// startTeam: a thread the system cannot start ends the team cleanly (the
// threads started are told to stop and joined, the error names the thread
// and the team), and a team whose stacks exceed the address-space limit is
// refused before any thread starts (in a child, whose limit is its own).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Team.h"

namespace {

using smc::engine::startTeam;

TEST(Team, AThreadThatCannotStartStopsAndJoinsTheOthers) {
  struct Case {
    unsigned first, count, failAt;
    const char *what;
  };
  for (const Case &c :
       {Case{0, 8, 3, "cannot start thread 4 of 8"}, Case{1, 5, 1, "cannot start thread 2 of 5"},
        Case{1, 300, 299, "cannot start thread 300 of 300"}}) {
    std::atomic<bool> stop{false};
    std::atomic<unsigned> ended{0};
    std::vector<std::thread> team;
    std::string what;
    try {
      startTeam(
          team, c.first, c.count,
          [&](unsigned t) {
            if (t == c.failAt)
              throw std::system_error(
                  std::make_error_code(std::errc::resource_unavailable_try_again));
            return std::thread([&] {
              while (!stop.load())
                std::this_thread::yield();
              ++ended;
            });
          },
          [&] { stop = true; });
    } catch (const std::system_error &e) {
      what = e.what();
    }
    EXPECT_EQ(what.rfind(c.what, 0), 0u) << what;
    EXPECT_TRUE(team.empty());
    EXPECT_EQ(ended.load(), c.failAt - c.first) << "every started thread has ended";
  }
}

// The sanitizers' shadow memory takes more address space than any such
// limit leaves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

TEST(Team, StacksBeyondTheAddressSpaceAreRefusedBeforeAnyThreadStarts) {
  if (sanitized)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit r;
    getrlimit(RLIMIT_AS, &r);
    if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur < (std::uint64_t{4} << 30))
      _exit(3);
    r.rlim_cur = std::uint64_t{4} << 30; // 4 GiB
    if (setrlimit(RLIMIT_AS, &r) != 0)
      _exit(3);
    pthread_attr_t a;
    pthread_getattr_default_np(&a);
    pthread_attr_setstacksize(&a, std::size_t{8} << 20);
    pthread_setattr_default_np(&a);
    pthread_attr_destroy(&a);
    unsigned started = 0;
    std::vector<std::thread> team;
    try {
      // 1000 stacks of 8 MiB: 8000 MiB.
      startTeam(
          team, 0, 1000,
          [&](unsigned) {
            ++started;
            return std::thread([] {});
          },
          [] {});
    } catch (const std::system_error &e) {
      const std::string what = e.what();
      _exit(started == 0 &&
                    what.rfind("cannot start a team of 1000 threads with stacks of 8 MiB each "
                               "in an address space of 4096 MiB (ulimit -v)",
                               0) == 0
                ? 0
                : 1);
    }
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3)
    GTEST_SKIP() << "the address space is already limited below 4 GiB";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong or late refusal, 2: no refusal";
}

} // namespace
