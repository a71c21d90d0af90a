// Writes the benchmark trace: ROWS rows of time (0, 1, 2, ...), five Boolean
// columns b0..b4 and five real columns r0..r4 in [0, 1) with six decimals,
// as a simulator would print them. b0 is 0 everywhere except at row
// P_ROW, where it is 1 (no row when P_ROW is negative).
//
// With --bool all ten columns are Booleans b0..b9 (b0 as above), as the
// bundled simulator writes them.
//
//   gentrace [--bool] ROWS P_ROW > trace.csv
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char **argv) {
  bool booleans = argc == 4 && std::string(argv[1]) == "--bool";
  if (argc != 3 && !booleans) {
    std::fprintf(stderr, "usage: gentrace [--bool] ROWS P_ROW\n");
    return 1;
  }
  long rows = std::atol(argv[argc - 2]);
  long pRow = std::atol(argv[argc - 1]);
  std::mt19937_64 rng(12345);
  if (booleans)
    std::printf("time,b0,b1,b2,b3,b4,b5,b6,b7,b8,b9\n");
  else
    std::printf("time,b0,b1,b2,b3,b4,r0,r1,r2,r3,r4\n");
  for (long k = 0; k < rows; ++k) {
    std::printf("%ld,%d", k, k == pRow ? 1 : 0);
    for (int c = 1; c < (booleans ? 10 : 5); ++c)
      std::printf(",%d", static_cast<int>(rng() & 1));
    for (int c = 0; c < (booleans ? 0 : 5); ++c)
      std::printf(",%.6f", static_cast<double>(rng() % 1000000) / 1e6);
    std::printf("\n");
  }
  return 0;
}
