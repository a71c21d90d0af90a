/* The collectives of one smcrun_mpi iteration, alone: an MPI_Reduce of one
 * unsigned long (the rank's successes) onto rank 0, then an MPI_Bcast of one
 * int (the all-decided flag) from rank 0, repeated; rank 0 prints the mean
 * time of one pair in microseconds. Usage: collectives [ITERATIONS]. */
#include <mpi.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
  MPI_Init(&argc, &argv);
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  const long iterations = argc > 1 ? atol(argv[1]) : 100000;
  unsigned long mine = 1, total = 0;
  int flag = 0;
  for (long i = 0; i < iterations / 10; ++i) { /* warm-up */
    MPI_Reduce(&mine, &total, 1, MPI_UNSIGNED_LONG, MPI_SUM, 0, MPI_COMM_WORLD);
    MPI_Bcast(&flag, 1, MPI_INT, 0, MPI_COMM_WORLD);
  }
  MPI_Barrier(MPI_COMM_WORLD);
  const double start = MPI_Wtime();
  for (long i = 0; i < iterations; ++i) {
    MPI_Reduce(&mine, &total, 1, MPI_UNSIGNED_LONG, MPI_SUM, 0, MPI_COMM_WORLD);
    MPI_Bcast(&flag, 1, MPI_INT, 0, MPI_COMM_WORLD);
  }
  const double elapsed = MPI_Wtime() - start;
  if (rank == 0)
    printf("%.2f\n", elapsed / iterations * 1e6);
  MPI_Finalize();
  return 0;
}
