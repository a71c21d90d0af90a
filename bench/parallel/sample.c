/* Stand-in for `python <model> <trace> <seed>` in the scaling benchmark of
 * smcrun_par: one sample's simulator run, reduced to a known amount of CPU
 * work. The model file holds "<mode> [milliseconds] [milliseconds]": mode
 * "fixed" burns exactly that much CPU time, mode "exp" an exponentially
 * distributed amount with that mean, mode "spread" an amount uniformly
 * distributed between the two figures (default 5 and 35). The exp and spread
 * durations are drawn from the seed, so that a seed always gives the same
 * duration. The default of fixed and exp is 20 ms. The burn is a busy loop
 * timed on the
 * process's own CPU clock, so a loaded machine stretches the wall time of a
 * sample but not the work in it. Then the trace file is written.
 * Exit status 0 on success, 1 (simulation failed) on a bad call.
 */
#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int failed(const char *what) {
  fprintf(stderr, "sample stub: %s\n", what);
  fflush(stderr);
  return 1;
}

/* SplitMix64 finaliser (G. Steele, D. Lea, C. Flood, "Fast splittable
 * pseudorandom number generators", OOPSLA 2014; constants as in S. Vigna's
 * splitmix64.c): spreads nearby seeds to unrelated 64-bit values. */
static uint64_t splitmix64(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

/* Exponential variate with the given mean by inversion, -mean * ln(U) with
 * U uniform on (0, 1] (L. Devroye, Non-Uniform Random Variate Generation,
 * 1986, ch. 2). U takes the top 53 bits of the hashed seed. */
static double exponential(uint64_t seed, double mean) {
  const double u = (double)((splitmix64(seed) >> 11) + 1) * 0x1.0p-53;
  return -mean * log(u);
}

/* Uniform variate on [low, high): low + (high - low) * U with U the top 53
 * bits of the hashed seed over 2^53, uniform on [0, 1). */
static double uniform(uint64_t seed, double low, double high) {
  const double u = (double)(splitmix64(seed) >> 11) * 0x1.0p-53;
  return low + (high - low) * u;
}

static double cpuSeconds(void) {
  struct timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

int main(int argc, char **argv) {
  if (argc != 4)
    return failed("usage: python <model> <trace> <seed>");
  char mode[16] = "";
  double ms = 20.0;
  double high = 35.0;
  FILE *model = fopen(argv[1], "r");
  if (model == NULL)
    return failed("cannot open the model file");
  const int got = fscanf(model, "%15s %lf %lf", mode, &ms, &high);
  fclose(model);
  const int spread = got >= 1 && strcmp(mode, "spread") == 0;
  if (spread && got < 2)
    ms = 5.0;
  if (got < 1 || ms < 0 || (spread && high < ms))
    return failed("model file must hold: fixed|exp [milliseconds], or spread [low high]");
  errno = 0;
  char *end = NULL;
  const unsigned long long seed = strtoull(argv[3], &end, 10);
  if (errno != 0 || end == argv[3] || *end != '\0')
    return failed("seed is not a decimal number");

  double seconds = ms * 1e-3;
  if (strcmp(mode, "exp") == 0)
    seconds = exponential(seed, seconds);
  else if (spread)
    seconds = uniform(seed, ms * 1e-3, high * 1e-3);
  else if (strcmp(mode, "fixed") != 0)
    return failed("mode must be fixed, exp or spread");

  const double start = cpuSeconds();
  volatile uint64_t sink = seed;
  while (cpuSeconds() - start < seconds)
    for (int i = 0; i < 2000; ++i)
      sink = sink * 6364136223846793005ULL + 1442695040888963407ULL;

  FILE *trace = fopen(argv[2], "w");
  if (trace == NULL)
    return failed("cannot write the trace file");
  fprintf(trace, "# stub trace, seed %llu, %.6f s of CPU\n", seed, seconds);
  if (fclose(trace) != 0)
    return failed("cannot write the trace file");
  return 0;
}
