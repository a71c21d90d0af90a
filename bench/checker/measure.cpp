// Runs a command REPS times and prints the median wall-clock time in
// milliseconds, the largest peak resident set size in KiB (getrusage of the
// child, through wait4) and the child's exit status. Standard output of the
// child goes to /dev/null.
//
//   measure REPS command [args...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv) {
  if (argc < 3)
    return 1;
  int reps = std::atoi(argv[1]);
  std::vector<double> ms;
  long rss = 0;
  int code = -1;
  for (int r = 0; r < reps; ++r) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execv(argv[2], argv + 2);
      _exit(127);
    }
    int status;
    struct rusage ru;
    wait4(pid, &status, 0, &ru);
    auto end = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    rss = std::max(rss, ru.ru_maxrss);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%.2f %ld %d\n", ms[ms.size() / 2], rss, code);
  return 0;
}
