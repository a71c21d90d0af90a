// The simulate study (see SimulateStudy.h): the model read once, runs on
// CPython's generator (boolsim's draws) or replays of checking samples.
#include "SimulateStudy.h"

#include <algorithm>
#include <limits>

#include "FastRandom.h"
#include "PyRandom.h"
#include "Resources.h"
#include "Simulator.h"

namespace smc::cli {

using engine::FastRandom;
using engine::PyRandom;

namespace {

// Runs a model from a request and either records the chosen nodes or hands each state to a
// visitor. simulateModel shows the order that the steps need: prepareSimulation loads and compiles
// the model, checkSimulateRequest validates the request against it, and runSimulation is then
// called once for each run. The later steps rely on that check: they look up nodes and convert
// seeds without testing for failure again. Seeds stay decimal text throughout, because without
// sample they may exceed 64 bits.
constexpr std::uint64_t maxIndex = std::numeric_limits<std::uint64_t>::max();

// Decimal digits plus i, in decimal (leading zeros dropped).
std::string plus(const std::string &digits, std::uint64_t i) {
  std::string out = digits;
  std::uint64_t carry = i;
  // Adds from the last digit leftwards, with carry holding all that is still to be added. For "95"
  // plus 17: 5 + 7 = 12 writes 2 and leaves 1 + 1 = 2, then 9 + 2 = 11 writes 1 and leaves 1,
  // which goes in front to give "112".
  for (std::size_t k = out.size(); k-- > 0 && carry > 0;) {
    const std::uint64_t d = static_cast<std::uint64_t>(out[k] - '0') + carry % 10;
    out[k] = static_cast<char>('0' + d % 10);
    carry = carry / 10 + d / 10;
  }
  // The carry left over can have several digits: "5" plus 123 writes 8 and puts 12 in front,
  // giving "128".
  if (carry > 0)
    out.insert(0, std::to_string(carry));
  const std::size_t first = out.find_first_not_of('0');
  return first == std::string::npos ? "0" : out.substr(first);
}

// The columns of the recorded nodes.
std::vector<std::size_t> columns(const SimulateRequest &request, const engine::Program &program) {
  std::vector<std::size_t> out;
  const std::vector<std::string> &names = program.names();
  if (request.record.empty()) {
    for (std::size_t i = 0; i < names.size(); ++i)
      out.push_back(i);
    return out;
  }
  // Every name must be a node of the model, as checkSimulateRequest ensures; an unknown one would
  // give an index one past the last column.
  for (const std::string &node : request.record)
    out.push_back(
        static_cast<std::size_t>(std::find(names.begin(), names.end(), node) - names.begin()));
  return out;
}

} // namespace

bool decimalBelow64(const std::string &digits, std::uint64_t &value) {
  std::vector<std::uint32_t> key;
  // The key holds 32-bit words, the lowest first, so more than two words means a value of 2^64 or
  // above.
  if (!PyRandom::keyFromDecimal(digits, key) || key.size() > 2)
    return false;
  // An empty key stands for 0. For 4294967298, which is 2^32 + 2, the words are 2 and 1, and the
  // second is shifted up by 32 bits.
  value = key.empty() ? 0 : key[0] | (key.size() > 1 ? std::uint64_t{key[1]} << 32 : 0);
  return true;
}

bool prepareSimulation(const SimulateRequest &request, Simulation &simulation, std::string &error) {
  if (!loadRun(request.model, simulation.model, error))
    return false;
  simulation.program.emplace(simulation.model.network, simulation.model.settings);
  return true;
}

bool checkSimulateRequest(const SimulateRequest &request, const Simulation &simulation,
                          std::string &error) {
  std::uint64_t seed = 0;
  if (request.sample) {
    // The returns below use the comma operator: they assign the message to error, then return
    // false.
    if (!request.seed)
      return error = "--sample needs --seed, the seed of the checking run", false;
    if (!decimalBelow64(*request.seed, seed))
      return error = "bad seed '" + *request.seed +
                     "': expected a decimal integer from 0 to 18446744073709551615",
             false;
    // The last index is sample + runs - 1. Comparing runs - 1 with the room left above sample
    // avoids a sum that could wrap: from the highest index, 1 run passes and 2 are refused. A
    // count of 0 is kept out of the subtraction and refused further down.
    if (request.runs > 0 && request.runs - 1 > maxIndex - *request.sample)
      return error = "the samples from " + std::to_string(*request.sample) + " on of " +
                     std::to_string(request.runs) + " runs pass 18446744073709551615",
             false;
  } else if (request.seed) {
    std::vector<std::uint32_t> key;
    if (!PyRandom::keyFromDecimal(*request.seed, key))
      return error = "bad seed '" + *request.seed + "': expected decimal digits", false;
  }
  if (request.runs == 0)
    return error = "the count of runs is 0: expected at least 1", false;
  const std::vector<std::string> &names = simulation.program->names();
  for (std::size_t k = 0; k < request.record.size(); ++k) {
    const std::string &node = request.record[k];
    if (std::find(names.begin(), names.end(), node) == names.end())
      return error = "the nodes to record name '" + node + "', which is not a node of " +
                     request.model.path,
             false;
    // Searches only the names before position k, so it is the second mention of a node that
    // triggers the refusal.
    if (std::find(request.record.begin(), request.record.begin() + k, node) !=
        request.record.begin() + k)
      return error = "the nodes to record name '" + node + "' twice", false;
  }
  return true;
}

void runSimulation(const SimulateRequest &request, const Simulation &simulation, std::uint64_t run,
                   const std::function<void(std::uint64_t, const std::uint8_t *)> &visit) {
  engine::Simulator sim(*simulation.program);
  // Returning true each time keeps the simulator going to the last step; a visitor has no way to
  // end the run early.
  auto each = [&visit](std::uint64_t t, const std::uint8_t *state) {
    visit(t, state);
    return true;
  };
  if (request.sample) {
    std::uint64_t seed = 0;
    // The result is ignored because checkSimulateRequest has already accepted this seed.
    decimalBelow64(*request.seed, seed);
    FastRandom rng = FastRandom::forSample(seed, *request.sample + run);
    sim.run(rng, each);
  } else {
    std::vector<std::uint32_t> key;
    // With seed "99", run 2 uses the generator of seed "101", the same as run 0 of a request with
    // that seed.
    PyRandom::keyFromDecimal(plus(*request.seed, run), key);
    PyRandom rng(key);
    sim.run(rng, each);
  }
}

bool simulateModel(const SimulateRequest &given, SimulateResult &result, std::string &error) {
  // A copy, so that a fresh seed can be filled in without touching the caller's request.
  SimulateRequest request = given;
  Simulation simulation;
  if (!prepareSimulation(request, simulation, error))
    return false;
  // No seed is drawn when a sample is asked for: a replay needs the seed of the checking run, so
  // the check below refuses the request instead.
  if (!request.seed && !request.sample)
    request.seed = std::to_string(freshSeed());
  if (!checkSimulateRequest(request, simulation, error))
    return false;
  const engine::Program &program = *simulation.program;
  const std::vector<std::size_t> cols = columns(request, program);
  const std::uint64_t rows = program.steps() + 1;
  const std::uint64_t limit = usableMemory();
  // rows * columns * runs bytes, refused before allocating when it cannot
  // fit (the product checked without overflow).
  const std::uint64_t perRun =
      cols.empty() || rows == 0 ? 0
                                : (rows > maxIndex / cols.size() ? maxIndex : rows * cols.size());
  // Dividing the limit avoids the product runs * perRun: 999 steps over 10 nodes take 10000 bytes
  // a run, so a limit of 1000000 bytes allows 100 runs.
  if (perRun > 0 && (perRun > limit || request.runs > limit / perRun))
    return error = std::to_string(request.runs) + " runs of " + std::to_string(program.steps()) +
                   " steps over " + std::to_string(cols.size()) +
                   " nodes do not fit in the memory this process may use (" +
                   memoryText(static_cast<double>(limit)) + ")",
           false;

  // Cleared only after the last refusal, so a request that fails leaves the caller's result
  // untouched.
  result = SimulateResult{};
  result.steps = program.steps();
  result.seed = *request.seed;
  for (std::size_t c : cols)
    result.nodes.push_back(program.names()[c]);
  result.runs.reserve(request.runs);
  for (std::uint64_t r = 0; r < request.runs; ++r) {
    SimulatedRun run;
    if (request.sample) {
      run.seed = *request.seed;
      run.sample = *request.sample + r;
    } else {
      run.seed = plus(*request.seed, r);
    }
    run.states.resize(perRun);
    // out moves through the buffer across all visits: steps + 1 states of cols.size() bytes each
    // fill exactly the perRun bytes allotted.
    std::uint8_t *out = run.states.data();
    runSimulation(request, simulation, r, [&](std::uint64_t, const std::uint8_t *state) {
      for (std::size_t c : cols)
        *out++ = state[c];
    });
    result.runs.push_back(std::move(run));
  }
  result.model = std::move(simulation.model);
  return true;
}

} // namespace smc::cli
