// Writes the benchmark trace: ROWS rows of time (0, 1, 2, ...), five Boolean
// columns b0..b4 and five real columns r0..r4 in [0, 1) with six decimals,
// as a simulator would print them. b0 is 0 everywhere except at row
// P_ROW, where it is 1 (no row when P_ROW is negative).
//
//   gentrace ROWS P_ROW > trace.csv
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gentrace ROWS P_ROW\n");
    return 1;
  }
  long rows = std::atol(argv[1]);
  long pRow = std::atol(argv[2]);
  std::mt19937_64 rng(12345);
  std::printf("time,b0,b1,b2,b3,b4,r0,r1,r2,r3,r4\n");
  for (long k = 0; k < rows; ++k) {
    std::printf("%ld,%d", k, k == pRow ? 1 : 0);
    for (int c = 1; c < 5; ++c)
      std::printf(",%d", static_cast<int>(rng() & 1));
    for (int c = 0; c < 5; ++c)
      std::printf(",%.6f", static_cast<double>(rng() % 1000000) / 1e6);
    std::printf("\n");
  }
  return 0;
}
