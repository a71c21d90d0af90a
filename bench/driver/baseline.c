/* Reference loop of the driver-overhead benchmark: per sample the same two
   commands as smcrun runs, each through system() (so through /bin/sh), in a
   plain loop with nothing else. It was the floor while the driver started
   its tools through the shell; spawn.c is the floor now. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: baseline <samples>\n");
    return 2;
  }
  const long samples = atol(argv[1]);
  long successes = 0;
  for (long i = 0; i < samples; ++i) {
    if (system("python model trace") != 0)
      return 1;
    if (((system("./chk prop trace") >> 8) & 0xff) == 51)
      ++successes;
  }
  printf("%ld %ld\n", successes, samples);
  return 0;
}
