// The base seed x of a run, from which every random choice of the run
// follows: the parallel loops seed the C library generator with it
// (seedCLibrary(x), which is srand(x) for x >= 1) and give each worker
// rand() + 1 for its Mersenne Twister, and Lai's tie-breaking generator
// starts from the same seeding. SMC_SEED sets
// x, so that a run whose tools behave alike is repeated exactly; without
// it, x mixes the calendar time with the process id, so that runs started
// in the same second still draw different samples.
#ifndef SMC_SEED_H
#define SMC_SEED_H

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace smc {

// Reads an SMC_SEED value: decimal digits only (no sign, no blanks), value
// 0 to 4294967295. Returns false for anything else.
bool parseSeed(const std::string &text, std::uint32_t &seed);

// The default x: the calendar seconds XOR the process id times 2654435761
// (Knuth's multiplicative hash, The Art of Computer Programming vol. 3,
// 6.4), modulo 2^32. The multiplier is odd, so two processes started in
// the same second always get different seeds.
std::uint32_t mixSeed(std::time_t now, pid_t pid);

// This process's x, fixed at the first call: SMC_SEED when it is set and
// valid, else mixSeed(time, getpid()).
std::uint32_t runSeed();

// Seeds the C library generator (rand) from a base seed x: srand(x) for
// x >= 1. The C library takes srand(0) as srand(1), so for x = 0 this is
// srand(1) with its first value drawn and dropped: 0 starts the sequence of
// 1 one step on, and every x gives a run of its own.
void seedCLibrary(std::uint32_t x);

// Empty when SMC_SEED is unset or valid; otherwise the run's error line,
// "Error: SMC_SEED is not a whole number from 0 to 4294967295: " + value.
std::string seedError();

} // namespace smc

#endif
