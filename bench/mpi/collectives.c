/* The collectives of one smcrun_mpi iteration, alone: an MPI_Igather of one
 * unsigned long per rank (its successes) onto rank 0, then an MPI_Ibcast of
 * one int (go on or decided) from rank 0, each waited for with MPI_Wait,
 * repeated; rank 0 prints the mean time of one pair in microseconds. (The
 * program itself tests its requests between short sleeps, which adds up to
 * a millisecond of latency per iteration while its workers go on.)
 * Usage: collectives [ITERATIONS]. */
#include <mpi.h>
#include <stdio.h>
#include <stdlib.h>

static void iteration(int rank, int size, unsigned long *all) {
  unsigned long mine = 1;
  int state = 0;
  MPI_Request request;
  MPI_Igather(&mine, 1, MPI_UNSIGNED_LONG, rank == 0 ? all : NULL, 1, MPI_UNSIGNED_LONG, 0,
              MPI_COMM_WORLD, &request);
  MPI_Wait(&request, MPI_STATUS_IGNORE);
  MPI_Ibcast(&state, 1, MPI_INT, 0, MPI_COMM_WORLD, &request);
  MPI_Wait(&request, MPI_STATUS_IGNORE);
  (void)size;
}

int main(int argc, char **argv) {
  MPI_Init(&argc, &argv);
  int rank = 0, size = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  const long iterations = argc > 1 ? atol(argv[1]) : 100000;
  unsigned long *all = malloc(sizeof *all * (size_t)size);
  for (long i = 0; i < iterations / 10; ++i) /* warm-up */
    iteration(rank, size, all);
  MPI_Barrier(MPI_COMM_WORLD);
  const double start = MPI_Wtime();
  for (long i = 0; i < iterations; ++i)
    iteration(rank, size, all);
  const double elapsed = MPI_Wtime() - start;
  if (rank == 0)
    printf("%.2f\n", elapsed / iterations * 1e6);
  free(all);
  MPI_Finalize();
  return 0;
}
