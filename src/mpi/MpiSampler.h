// The sampler of smc_mpi: the sample indices spread over the processes of
// an MPI job and the threads of each, in rounds. In each round every
// process draws one contiguous part of the round's indices on its threads,
// the parts are gathered on process 0, which hands them to the consumer in
// index order, and process 0's answer (go on or stop) is broadcast. The
// threads of a process are made once and keep drawing across rounds: they
// take blocks from the oldest round posted that has blocks left, and three
// rounds are posted beyond the one being exchanged, so no thread waits for
// a round's last block, for the exchange or for the consumer; a stop drops
// the rounds drawn ahead. The rounds start at 16 samples per thread and
// process and are sized by process 0 from its threads' time on a round (at
// most twice as large from one round to the next) to about 40 ms of work;
// each process's part is its share, which process 0 sets from every
// process's rate on the last round exchanged (so a process on busier cores
// draws less, and the others do not wait for it at the exchange). Parts
// are drawn in blocks of at most an eighth of a thread's part: a run that
// decides early (a sweep row of a few hundred samples) wastes little, a
// long one spends little time in the exchange, and the exchange waits
// little for the last block. Each thread's sampling routine is made once and kept to the end.
// Sample i depends on i alone, so the consumer sees the same sequence for
// any number of processes and threads. Only the calling thread uses MPI
// (MPI_THREAD_FUNNELED); it waits for the collectives between short sleeps.
#ifndef SMC_MPISAMPLER_H
#define SMC_MPISAMPLER_H

#include "OrderedSampler.h"

namespace smc::cli {

// Collective over MPI_COMM_WORLD; consumer is called on process 0 only.
engine::SamplerResult runMpiSampler(const engine::SamplerConfig &config,
                                    const engine::SampleFactory &factory,
                                    const engine::Consumer &consumer);

} // namespace smc::cli

#endif
