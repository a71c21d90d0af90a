// The simulate study: runs of one model, state by state, with no checking.
// A typed request (the model with its overrides and conditions, the seed,
// the count of runs, the nodes to record) gives a result holding every
// run's states step by step; nothing is printed. `smc simulate` streams
// its one run through runSimulation instead, so a long run needs no memory
// for its states.
//
// Run i of a request draws, without sample, from CPython's generator seeded
// with seed + i: its states are boolsim's for that seed, and `smc simulate
// --seed S+i` writes them. With sample, run i replays sample (sample + i)
// of a checking run with seed (smc check's generator of (seed, index)).
#ifndef SMC_SIMULATESTUDY_H
#define SMC_SIMULATESTUDY_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Distribution.h"
#include "Model.h"
#include "Program.h"

namespace smc::cli {

struct SimulateRequest {
  ModelOptions model;
  // Decimal digits: the seed of CPython's generator, of any size (below
  // 2^64 with sample). Without it, simulateModel() draws a fresh one.
  std::optional<std::string> seed;
  // The index of the first checking-run sample to replay.
  std::optional<std::uint64_t> sample;
  std::uint64_t runs = 1;
  // The nodes recorded, in this order (each once); empty: every node, in
  // the model's order.
  std::vector<std::string> record;
};

// One run's states: row t (steps 0..steps) holds one 0/1 byte per
// recorded node, rows one after another.
struct SimulatedRun {
  std::string seed;                    // the run's own seed (decimal)
  std::optional<std::uint64_t> sample; // the sample replayed, if any
  std::vector<std::uint8_t> states;
  std::uint8_t at(std::uint64_t step, std::size_t column, std::size_t columns) const {
    return states[step * columns + column];
  }
};

struct SimulateResult {
  std::vector<std::string> nodes; // the columns
  std::uint64_t steps = 0;        // each run holds steps + 1 rows
  std::string seed;               // the request's seed, or the fresh one drawn
  std::vector<SimulatedRun> runs;
  // The model as run: its format, settings, noise and conditions.
  ModelRun model;
};

// The model read once and its run settings decided (loadRun); the files
// that reading it read are in model.inputs, for the front end's check of
// its outputs.
struct Simulation {
  ModelRun model;
  std::optional<engine::Program> program;
};

// Reads the model of request (once) and compiles it; false with the one
// error line.
bool prepareSimulation(const SimulateRequest &request, Simulation &simulation, std::string &error);

// A decimal text below 2^64 (a checking run's seed, a sample index) as a
// number; false for any other text.
bool decimalBelow64(const std::string &digits, std::uint64_t &value);

// The checks of the request's seed, sample, runs and record against the
// prepared model, with one error line when they fail.
bool checkSimulateRequest(const SimulateRequest &request, const Simulation &simulation,
                          std::string &error);

// Run `run` of request (checked) on the prepared model: visit(t, state)
// sees every step t = 0..steps with one 0/1 byte per node of the model (in
// the model's order).
void runSimulation(const SimulateRequest &request, const Simulation &simulation, std::uint64_t run,
                   const std::function<void(std::uint64_t, const std::uint8_t *)> &visit);

// The whole study: reads, checks, draws a fresh seed when none is given,
// runs every run and records it. False with the one error line (also when
// the states would not fit in memory).
bool simulateModel(const SimulateRequest &request, SimulateResult &result, std::string &error);

} // namespace smc::cli

#endif
