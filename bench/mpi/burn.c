/* Stub interpreter for the smcrun_mpi benchmark, installed as "python" in a
 * scratch bin folder: "python MODEL TRACE [SEED]" reads a duration in
 * milliseconds from the file MODEL, burns that much processor time in a busy
 * loop (a fixed amount of work, however the cores are shared), then writes
 * the checker's answer, 51, into TRACE. */
#include <stdio.h>
#include <time.h>

static double cpuMillis(void) {
  struct timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

int main(int argc, char **argv) {
  if (argc < 3)
    return 1;
  long ms = 0;
  FILE *model = fopen(argv[1], "r");
  if (model == NULL || fscanf(model, "%ld", &ms) != 1)
    return 1;
  fclose(model);
  const double start = cpuMillis();
  volatile double sink = 0;
  while (cpuMillis() - start < ms)
    for (int i = 0; i < 1000; ++i)
      sink += i * 0.5;
  FILE *trace = fopen(argv[2], "w");
  if (trace == NULL)
    return 1;
  fputs("51\n", trace);
  return fclose(trace) == 0 ? 0 : 1;
}
