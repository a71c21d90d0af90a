// Engine benchmark: samples per second of the compiled simulator beside a
// hand-written loop of the same network (rules inline, the same sampling
// generator, the same draws), on the cell-cycle network (10 nodes, async,
// 40 steps; and its rules updated in sync with noise 0.01, a small
// synchronous network with noise) and on a random 60-node network (sync,
// noise 0.01, 100 steps). Each sample's outcome ("CycB is active at some step", "N0 is
// active at the last step") is computed by both, and their counts must
// agree: the hand loop is a faithful baseline, not a different run. The
// two run side by side in alternating rounds; the table shows the median
// of the per-round ratios. A second table does the same for one sample of
// `smc check` (PropertySample: the run and the property's incremental
// monitor, stopping at the verdict) against the hand loop with the same
// property evaluated inline, stopping at the same step. A last table shows
// the ordered sampler's throughput on 1, 4 and all threads.
//   bench SAMPLES ROUNDS MODEL_DIR
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "BnReader.h"
#include "Cpus.h"
#include "FastRandom.h"
#include "Monitor.h"
#include "OrderedSampler.h"
#include "Parser.h"
#include "Program.h"
#include "Sample.h"
#include "Simulator.h"
#include "Timing.h"

using namespace smc::engine;

namespace {

const char *cellCycle = R"(
CycD = Random
Rb = True
E2F = False
CycE = False
CycA = False
p27 = True
Cdc20 = False
Cdh1 = True
UbcH10 = False
CycB = False
Rb* = (not CycD and not CycE and not CycA and not CycB) or (p27 and not CycD and not CycB)
E2F* = (not Rb and not CycA and not CycB) or (p27 and not Rb and not CycB)
CycE* = E2F and not Rb
CycA* = (E2F and not Rb and not Cdc20 and not (Cdh1 and UbcH10)) or (CycA and not Rb and not Cdc20 and not (Cdh1 and UbcH10))
p27* = (not CycD and not CycE and not CycA and not CycB) or (p27 and not (CycE and CycA) and not CycB and not CycD)
Cdc20* = CycB
Cdh1* = (not CycA and not CycB) or Cdc20 or (p27 and not CycB)
UbcH10* = not Cdh1 or (Cdh1 and UbcH10 and (Cdc20 or CycA or CycB))
CycB* = not Cdc20 and not Cdh1
@steps 40
@scheme async
)";

// The cell cycle by hand: 0 CycD, 1 Rb, 2 E2F, 3 CycE, 4 CycA, 5 p27,
// 6 Cdc20, 7 Cdh1, 8 UbcH10, 9 CycB.
inline std::uint8_t n(std::uint8_t x) { return x ^ 1; }

inline std::uint8_t cellRule(std::uint32_t i, const std::uint8_t *s) {
  switch (i) {
  case 1:
    return (n(s[0]) & n(s[3]) & n(s[4]) & n(s[9])) | (s[5] & n(s[0]) & n(s[9]));
  case 2:
    return (n(s[1]) & n(s[4]) & n(s[9])) | (s[5] & n(s[1]) & n(s[9]));
  case 3:
    return s[2] & n(s[1]);
  case 4:
    return (s[2] & n(s[1]) & n(s[6]) & n(s[7] & s[8])) |
           (s[4] & n(s[1]) & n(s[6]) & n(s[7] & s[8]));
  case 5:
    return (n(s[0]) & n(s[3]) & n(s[4]) & n(s[9])) | (s[5] & n(s[3] & s[4]) & n(s[9]) & n(s[0]));
  case 6:
    return s[9];
  case 7:
    return (n(s[4]) & n(s[9])) | s[6] | (s[5] & n(s[9]));
  case 8:
    return n(s[7]) | (s[7] & s[8] & (s[6] | s[4] | s[9]));
  case 9:
    return n(s[6]) & n(s[7]);
  default:
    return s[i];
  }
}

bool cellHand(std::uint64_t seed, std::uint64_t index) {
  FastRandom rng = FastRandom::forSample(seed, index);
  std::uint8_t s[10] = {0, 1, 0, 0, 0, 1, 0, 1, 0, 0};
  s[0] = static_cast<std::uint8_t>(rng.getrandbits(1));
  std::uint32_t order[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  bool seen = s[9];
  for (int t = 0; t < 40; ++t) {
    for (std::uint32_t i = 9; i > 0; --i)
      std::swap(order[i], order[randbelow(rng, i + 1)]);
    for (std::uint32_t k = 0; k < 10; ++k)
      s[order[k]] = cellRule(order[k], s);
    seen |= s[9] != 0;
  }
  return seen;
}

// cellcycle-order.bltl, CycD -> (!CycB U<=40 CycE), inline: decided at
// the first state with CycE (true) or, before it, with CycB (false); CycD
// is an input, so without it the property holds at step 0.
bool cellOrderHand(std::uint64_t seed, std::uint64_t index) {
  FastRandom rng = FastRandom::forSample(seed, index);
  std::uint8_t s[10] = {0, 1, 0, 0, 0, 1, 0, 1, 0, 0};
  s[0] = static_cast<std::uint8_t>(rng.getrandbits(1));
  if (!s[0])
    return true;
  std::uint32_t order[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (int t = 0;; ++t) {
    if (s[3])
      return true;
    if (s[9] || t == 40)
      return false;
    for (std::uint32_t i = 9; i > 0; --i)
      std::swap(order[i], order[randbelow(rng, i + 1)]);
    for (std::uint32_t k = 0; k < 10; ++k)
      s[order[k]] = cellRule(order[k], s);
  }
}

// The cell cycle's rules updated synchronously, with noise 0.01 on every
// node (a small synchronous network with noise): one step by hand, the
// engine's draws (every node's noise draw in node order after the update).
void cellSyncStep(FastRandom &rng, std::uint8_t *s) {
  std::uint8_t x[10];
  for (std::uint32_t i = 0; i < 10; ++i)
    x[i] = cellRule(i, s);
  for (std::uint32_t i = 0; i < 10; ++i)
    s[i] = static_cast<std::uint8_t>(x[i] ^ (rng.random() < 0.01));
}

void cellSyncStart(FastRandom &rng, std::uint8_t *s) {
  const std::uint8_t init[10] = {0, 1, 0, 0, 0, 1, 0, 1, 0, 0};
  std::copy(init, init + 10, s);
  s[0] = static_cast<std::uint8_t>(rng.getrandbits(1));
}

bool cellSyncHand(std::uint64_t seed, std::uint64_t index) {
  FastRandom rng = FastRandom::forSample(seed, index);
  std::uint8_t s[10];
  cellSyncStart(rng, s);
  bool seen = s[9];
  for (int t = 0; t < 40; ++t) {
    cellSyncStep(rng, s);
    seen |= s[9] != 0;
  }
  return seen;
}

// CycD -> (!CycB U<=40 CycE) on the synchronous cell cycle, inline.
bool cellSyncOrderHand(std::uint64_t seed, std::uint64_t index) {
  FastRandom rng = FastRandom::forSample(seed, index);
  std::uint8_t s[10];
  cellSyncStart(rng, s);
  if (!s[0])
    return true;
  for (int t = 0;; ++t) {
    if (s[3])
      return true;
    if (s[9] || t == 40)
      return false;
    cellSyncStep(rng, s);
  }
}

// F<=30 (CycE & F[1,10] CycB) on the synchronous cell cycle, inline: the
// last step up to 30 with CycE is the one whose window reaches furthest;
// true at a CycB 1 to 10 steps after it, false once step 30 is past and
// that window has closed.
bool cellSyncChainHand(std::uint64_t seed, std::uint64_t index) {
  FastRandom rng = FastRandom::forSample(seed, index);
  std::uint8_t s[10];
  cellSyncStart(rng, s);
  int lastE = -100;
  for (int t = 0;; ++t) {
    if (s[9] && lastE >= t - 10)
      return true;
    if (t <= 30 && s[3])
      lastE = t;
    if (t >= 30 && lastE + 10 <= t)
      return false;
    cellSyncStep(rng, s);
  }
}

const int randomInit[] = {
#include "random60_init.inc"
};

bool randomHand(std::uint64_t seed, std::uint64_t index) {
  FastRandom rng = FastRandom::forSample(seed, index);
  std::uint8_t a[60], b[60];
  std::uint8_t *s = a, *x = b;
  for (int i = 0; i < 60; ++i)
    s[i] = randomInit[i] < 0 ? static_cast<std::uint8_t>(rng.getrandbits(1))
                             : static_cast<std::uint8_t>(randomInit[i]);
  for (int t = 0; t < 100; ++t) {
#include "random60.inc"
    std::swap(s, x);
    for (int i = 0; i < 60; ++i)
      if (rng.random() < 0.01)
        s[i] ^= 1;
  }
  return s[0] != 0;
}

bltl::Monitor monitor(const std::string &property, const Program &program) {
  bltl::ParseResult parsed = bltl::parseProperty(property);
  bltl::MonitorBuild built;
  if (parsed.diags.empty())
    built = bltl::Monitor::build(parsed.formula, program.names(), property);
  if (!parsed.diags.empty() || !built.monitor) {
    std::fprintf(stderr, "bench: bad property %s\n", property.c_str());
    std::exit(1);
  }
  return *built.monitor;
}

Program compile(const std::string &text, Network &net) {
  ReadResult r = readBn(text);
  if (r.error) {
    std::fprintf(stderr, "bench: model line %d: %s\n", r.error->line, r.error->message.c_str());
    std::exit(1);
  }
  net = r.network;
  RunSettings run;
  std::string error;
  resolveSettings(net, {}, run, error);
  return Program(net, run);
}

using bench::median;
using bench::seconds;
using bench::timeSamples;

std::string readFile(const std::string &path) { return bench::readFile(path, "bench"); }

} // namespace

// `bench hand SAMPLES MODEL_DIR`: the hand-written loops with the property
// inline alone, for check.sh to set beside whole runs of smc check: the
// seconds of each for the given samples, and the successes.
int handOnly(std::uint64_t samples) {
  const std::uint64_t seed = 12345;
  std::uint64_t cellCount = 0, randomCount = 0;
  const double cellSeconds = timeSamples(
      samples, [&](std::uint64_t i) { return cellOrderHand(seed, i); }, cellCount);
  const double randomSeconds = timeSamples(
      samples, [&](std::uint64_t i) { return randomHand(seed, i); }, randomCount);
  std::printf("cell %.6f %llu\nrandom %.6f %llu\n", cellSeconds,
              static_cast<unsigned long long>(cellCount), randomSeconds,
              static_cast<unsigned long long>(randomCount));
  return 0;
}

int main(int argc, char **argv) {
  if (argc > 2 && std::string(argv[1]) == "hand")
    return handOnly(std::strtoull(argv[2], nullptr, 10));
  const std::uint64_t samples = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string dir = argc > 3 ? argv[3] : ".";
  const std::uint64_t seed = 12345;

  Network cellNet, cellSyncNet, randomNet;
  Program cell = compile(cellCycle, cellNet);
  std::string syncText = cellCycle;
  syncText.replace(syncText.find("@scheme async"), 13, "@scheme sync\n@noise 0.01");
  Program cellSync = compile(syncText, cellSyncNet);
  Program random60 = compile(readFile(dir + "/random60.bn"), randomNet);
  Simulator cellSim(cell), cellSyncSim(cellSync), randomSim(random60);

  auto engineSample = [&](Simulator &sim, std::size_t node, bool any) {
    return [&sim, node, any, seed](std::uint64_t i) {
      FastRandom rng = FastRandom::forSample(seed, i);
      bool seen = false, last = false;
      sim.run(rng, [&](std::uint64_t, const std::uint8_t *s) {
        seen |= s[node] != 0;
        last = s[node] != 0;
        return true;
      });
      return any ? seen : last;
    };
  };
  struct Case {
    const char *name;
    std::function<bool(std::uint64_t)> hand, engine;
  };
  std::vector<Case> cases = {
      {"cell cycle (10 nodes, async, 40 steps)", [&](std::uint64_t i) { return cellHand(seed, i); },
       engineSample(cellSim, 9, true)},
      {"cell cycle sync, noise 0.01 (10 nodes, 40 steps)",
       [&](std::uint64_t i) { return cellSyncHand(seed, i); }, engineSample(cellSyncSim, 9, true)},
      {"random (60 nodes, sync, noise 0.01, 100 steps)",
       [&](std::uint64_t i) { return randomHand(seed, i); }, engineSample(randomSim, 0, false)},
  };

  // One sample of smc check: the same runs with the property monitored.
  bltl::Monitor cellOrder = monitor("CycD -> (!CycB U<=40 CycE)", cell);
  bltl::Monitor lastN0 = monitor("F[100,100] N0", random60);
  bltl::Monitor syncOrder = monitor("CycD -> (!CycB U<=40 CycE)", cellSync);
  bltl::Monitor syncChain = monitor("F<=30 (CycE & F[1,10] CycB)", cellSync);
  smc::cli::PropertySample cellCheck(cell, cellOrder, seed), randomCheck(random60, lastN0, seed);
  smc::cli::PropertySample syncOrderCheck(cellSync, syncOrder, seed),
      syncChainCheck(cellSync, syncChain, seed);
  std::vector<Case> checks = {
      {"cell cycle, CycD -> (!CycB U<=40 CycE)",
       [&](std::uint64_t i) { return cellOrderHand(seed, i); },
       [&](std::uint64_t i) { return cellCheck(i); }},
      {"cell cycle sync with noise, CycD -> (!CycB U<=40 CycE)",
       [&](std::uint64_t i) { return cellSyncOrderHand(seed, i); },
       [&](std::uint64_t i) { return syncOrderCheck(i); }},
      {"cell cycle sync with noise, F<=30 (CycE & F[1,10] CycB)",
       [&](std::uint64_t i) { return cellSyncChainHand(seed, i); },
       [&](std::uint64_t i) { return syncChainCheck(i); }},
      {"random 60 nodes, F[100,100] N0", [&](std::uint64_t i) { return randomHand(seed, i); },
       [&](std::uint64_t i) { return randomCheck(i); }},
  };
  auto table = [&](std::vector<Case> &list) {
    std::printf(
        "| network | hand-written (samples/s) | engine (samples/s) | engine / hand time |\n");
    std::printf("|---|---|---|---|\n");
    for (Case &c : list) {
      std::vector<double> ratios, handRate, engineRate;
      for (int r = 0; r < rounds; ++r) {
        std::uint64_t nh = 0, ne = 0;
        double th = timeSamples(samples, c.hand, nh);
        double te = timeSamples(samples, c.engine, ne);
        if (nh != ne) {
          std::fprintf(stderr, "bench: %s: %llu vs %llu outcomes: the loops draw differently\n",
                       c.name, static_cast<unsigned long long>(nh),
                       static_cast<unsigned long long>(ne));
          return 1;
        }
        ratios.push_back(te / th);
        handRate.push_back(samples / th);
        engineRate.push_back(samples / te);
      }
      std::printf("| %s | %.3g | %.3g | %.2f |\n", c.name, median(handRate), median(engineRate),
                  median(ratios));
    }
    return 0;
  };
  std::printf("Simulation only:\n\n");
  if (table(cases))
    return 1;
  std::printf("\nOne sample of smc check (run and property):\n\n");
  if (table(checks))
    return 1;

  // The ordered sampler on the cell cycle, each thread with its own
  // simulator.
  const unsigned cores = smc::usableCpus();
  std::printf("\n| threads | engine samples/s (cell cycle, ordered sampler) | speed-up |\n");
  std::printf("|---|---|---|\n");
  double base = 0;
  for (unsigned threads : {1u, 4u, cores}) {
    SamplerConfig config;
    config.threads = threads;
    config.maxSamples = samples * threads;
    SampleFactory factory = [&]() -> SampleFunction {
      auto sim = std::make_shared<Simulator>(cell);
      return [sim, seed](std::uint64_t i) {
        FastRandom rng = FastRandom::forSample(seed, i);
        bool seen = false;
        sim->run(rng, [&](std::uint64_t, const std::uint8_t *s) {
          seen |= s[9] != 0;
          return true;
        });
        return seen;
      };
    };
    std::uint64_t ones = 0;
    auto start = std::chrono::steady_clock::now();
    runSampler(config, factory, [&](std::uint64_t, const std::uint8_t *o, std::size_t n) {
      for (std::size_t k = 0; k < n; ++k)
        ones += o[k];
      return true;
    });
    double rate = static_cast<double>(config.maxSamples) / seconds(start);
    if (threads == 1)
      base = rate;
    std::printf("| %u | %.3g | %.2f |\n", threads, rate, rate / base);
  }
  return 0;
}
