/* The floor for the driver's per-sample cost: per sample the same two tools
   that smcrun starts, with the same argument vectors ("python model trace",
   then "./chk prop trace"), each started directly with posix_spawnp (the
   program found on PATH, no shell) and waited for with waitpid, in a plain
   loop with nothing else. Prints the successes (checker exit status 51) and
   the samples. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "../stubs/spawnwait.h"

int main(int argc, char **argv) {
  const int clear = argc == 3 && strcmp(argv[2], "--clear-trace") == 0;
  if (argc != 2 && !clear) {
    fprintf(stderr, "usage: spawn <samples> [--clear-trace]\n");
    return 2;
  }
  char python[] = "python", model[] = "model", trace[] = "trace";
  char checker[] = "./chk", property[] = "prop";
  char *const simulator[] = {python, model, trace, NULL};
  char *const check[] = {checker, property, trace, NULL};
  const long samples = atol(argv[1]);
  long successes = 0;
  for (long i = 0; i < samples; ++i) {
    struct stat info;
    if (clear && lstat(trace, &info) == 0 && unlink(trace) != 0)
      return 1;
    const int status = run(simulator);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return 1;
    if (clear && lstat(trace, &info) != 0)
      return 1;
    const int outcome = run(check);
    if (outcome == -1)
      return 1;
    if (WIFEXITED(outcome) && WEXITSTATUS(outcome) == 51)
      ++successes;
  }
  printf("%ld %ld\n", successes, samples);
  return 0;
}
