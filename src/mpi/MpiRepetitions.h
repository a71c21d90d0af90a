// SPLIT's repetitions over the processes of an MPI job (smc_mpi): each
// batch of repetition indices is cut into one contiguous chunk per process,
// each drawn on that process's threads, and every process receives the
// whole batch (so that all of them run the same stopping rule). Repetition
// r depends on (seed, r) alone, so the results are those of smc check for
// any number of processes and threads.
#ifndef SMC_MPIREPETITIONS_H
#define SMC_MPIREPETITIONS_H

#include <atomic>

#include "Splitting.h"

namespace smc::cli {

// Collective over MPI_COMM_WORLD; a cancel flag set on any process
// cancels the batch on all of them.
engine::RepetitionMap mpiRepetitions(unsigned threads, const std::atomic<bool> *cancel);

} // namespace smc::cli

#endif
