/* Starts argv[0], found on PATH, with posix_spawnp and waits for it: the
   one tool run of the benchmarks' baselines, as the driver runs a tool (no
   shell). Returns the wait status, or -1 when it could not be started. */
#ifndef SMC_BENCH_SPAWNWAIT_H
#define SMC_BENCH_SPAWNWAIT_H

#include <errno.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char **environ;

static int run(char *const argv[]) {
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], NULL, NULL, argv, environ) != 0)
    return -1;
  int status = 0;
  pid_t waited;
  do
    waited = waitpid(pid, &status, 0);
  while (waited < 0 && errno == EINTR);
  return waited == pid ? status : -1;
}

#endif
