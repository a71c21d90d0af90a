// Runs two commands side by side: REPS rounds, each running A and then B
// once (fork, exec, wait4; standard output to /dev/null), so that both see
// the same machine load. Prints the median wall time of each in
// milliseconds, the ratio of the medians B / A, and both exit statuses.
//
//   compare REPS A [args...] -- B [args...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double runOnce(char **argv, int &code) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execv(argv[0], argv);
    _exit(127);
  }
  int status;
  waitpid(pid, &status, 0);
  auto end = std::chrono::steady_clock::now();
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 5)
    return 1;
  int reps = std::atoi(argv[1]);
  std::vector<char *> a, b;
  int k = 2;
  for (; k < argc && std::strcmp(argv[k], "--") != 0; ++k)
    a.push_back(argv[k]);
  for (++k; k < argc; ++k)
    b.push_back(argv[k]);
  if (reps < 1 || a.empty() || b.empty())
    return 1;
  a.push_back(nullptr);
  b.push_back(nullptr);
  std::vector<double> ta, tb;
  int codeA = 0, codeB = 0;
  for (int r = 0; r < reps; ++r) {
    ta.push_back(runOnce(a.data(), codeA));
    tb.push_back(runOnce(b.data(), codeB));
  }
  double ma = median(ta), mb = median(tb);
  std::printf("%.2f %.2f %.3f %d %d\n", ma, mb, mb / ma, codeA, codeB);
  return 0;
}
