/* One sample for the xargs -P baseline of the smcrun_par scaling benchmark:
 * `pair <model> <checker> <property> <trace> <seed>` runs the simulator
 * `python <model> <slot trace> <seed>` and then the checker
 * `<checker> <property> <slot trace>`, each started directly with
 * posix_spawnp and waited for with waitpid, no shell in between: the same
 * argument vectors and the same kind of start as a smcrun_par thread uses,
 * so both sides pay for the same processes per sample (the baseline one
 * more: xargs starts pair itself).
 * The slot trace puts "_" + $SLOT (xargs --process-slot-var) in front of the
 * file-name part of <trace>, as smcrun_par does with its thread number, so
 * concurrent samples never share a trace file.
 * When $SAMPLE_TIMES names a file, the wall time of the sample (both
 * commands, in ms) is appended to it as one line, for the jitter estimate.
 * Exit status 0 when the checker exits 51; 255 on anything else, which makes
 * xargs stop at once.
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "../stubs/spawnwait.h"

static int failed(const char *what, const char *program) {
  fprintf(stderr, "pair: %s: %s\n", what, program);
  fflush(stderr);
  return 255;
}

int main(int argc, char **argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: pair <model> <checker> <property> <trace> <seed>\n");
    return 255;
  }
  const char *slot = getenv("SLOT");
  if (slot == NULL)
    slot = "0";
  const char *trace = argv[4];
  const char *slash = strrchr(trace, '/');
  const int dirLength = slash == NULL ? 0 : (int)(slash - trace + 1);

  char slotTrace[4096];
  snprintf(slotTrace, sizeof slotTrace, "%.*s_%s%s", dirLength, trace, slot, trace + dirLength);
  char python[] = "python";
  char *const simulator[] = {python, argv[1], slotTrace, argv[5], NULL};
  char *const checker[] = {argv[2], argv[3], slotTrace, NULL};

  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  int status = run(simulator);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) == 1)
    return failed("simulator failed", "python");
  status = run(checker);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 51)
    return failed("checker did not exit 51", argv[2]);
  clock_gettime(CLOCK_MONOTONIC, &end);

  const char *times = getenv("SAMPLE_TIMES");
  if (times != NULL && *times != '\0') {
    /* One write to a file opened for appending: lines of concurrent samples
     * never mix. */
    char line[64];
    const int length = snprintf(line, sizeof line, "%.3f\n",
                                (double)(end.tv_sec - start.tv_sec) * 1e3 +
                                    (double)(end.tv_nsec - start.tv_nsec) * 1e-6);
    const int fd = open(times, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0 || write(fd, line, (size_t)length) != length || close(fd) != 0)
      return failed("cannot append to", times);
  }
  return 0;
}
