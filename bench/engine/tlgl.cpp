// T-LGL benchmark: the asynchronous T-LGL network (examples/tlgl.sbml, 60
// nodes) as the engine runs it, beside a bit-packed hand loop that makes
// the same draws: its state is one 64-bit word, each rule is its truth
// table over its inputs, gathered from the word by one pext (BMI2; a loop
// over the inputs without it), written into tlgl_packed.inc by
// gen_bitpacked.py from the network, and it
// draws from the sampling generator (FastRandom, xoshiro256**) in the
// engine's order, the update order shuffled by Fisher-Yates with CPython's
// bounded draw (rejection on getrandbits(bit length), the bit length by one
// count-leading-zeros instruction). The outcome of every sample is
// compared: the counts must agree, or the loops do not draw the same runs.
// Rows: one sample of `smc check` with F<=20 Apoptosis (PropertySample: run
// and incremental monitor, cut at the verdict) against the hand loop with
// the property inline; the whole 60-step run against the hand loop; and the
// hand loop with Lemire's bounded draws (D. Lemire, Fast random integer
// generation in an interval, ACM TOMACS 29(1), 2019), which draws other
// runs (a different outcome count, the same law), to price that change.
// Rounds alternate; ratios are medians of per-round ratios.
//   tlgl SAMPLES ROUNDS MODEL.bn
//   tlgl hand SAMPLES MODEL.bn      (seconds and successes of the hand loop)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BnReader.h"
#include "FastRandom.h"
#include "Monitor.h"
#include "Parser.h"
#include "Program.h"
#include "Sample.h"
#include "Simulator.h"
#include "Timing.h"

#if defined(__BMI2__)
#include <immintrin.h>
#endif

#include "tlgl_packed.inc"

using namespace smc::engine;

namespace {

const std::uint64_t seed = 12345;

// CPython's _randbelow on the sampling generator, written out.
inline std::uint32_t below(FastRandom &rng, std::uint32_t n) {
  const int k = 32 - __builtin_clz(n);
  std::uint32_t r = rng.getrandbits(k);
  while (r >= n)
    r = rng.getrandbits(k);
  return r;
}

// Lemire's multiply-and-reject bounded draw on 32-bit words (other draws).
inline std::uint32_t lemire(FastRandom &rng, std::uint32_t n) {
  std::uint64_t m = (rng.next64() >> 32) * n;
  std::uint32_t low = static_cast<std::uint32_t>(m);
  if (low < n) {
    const std::uint32_t threshold = -n % n;
    while (low < threshold) {
      m = (rng.next64() >> 32) * n;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<std::uint32_t>(m >> 32);
}

// Node i's next value: bit pext(s, mask) of its truth table.
inline std::uint64_t tableRule(std::uint32_t i, std::uint64_t s) {
#if defined(__BMI2__)
  const std::uint64_t code = _pext_u64(s, packedMask[i]);
#else
  std::uint64_t code = 0;
  int j = 0;
  for (std::uint64_t m = packedMask[i]; m; m &= m - 1, ++j)
    code |= ((s >> __builtin_ctzll(m)) & 1) << j;
#endif
  return (packedTable[packedOffset[i] + (code >> 6)] >> (code & 63)) & 1;
}

// One asynchronous step of the packed network.
template <std::uint32_t (*Draw)(FastRandom &, std::uint32_t)>
inline std::uint64_t packedStep(FastRandom &rng, std::uint64_t s, std::uint32_t *order) {
  for (std::uint32_t i = packedNodes - 1; i > 0; --i)
    std::swap(order[i], order[Draw(rng, i + 1)]);
  for (int k = 0; k < packedNodes; ++k) {
    const std::uint32_t i = order[k];
    s = (s & ~(std::uint64_t{1} << i)) | (tableRule(i, s) << i);
  }
  return s;
}

// F<=20 Apoptosis, inline: true at the first state with Apoptosis.
template <std::uint32_t (*Draw)(FastRandom &, std::uint32_t)>
bool handApoptosis(std::uint64_t index) {
  FastRandom rng = FastRandom::forSample(seed, index);
  std::uint64_t s = packedInitial;
  std::uint32_t order[packedNodes];
  for (int i = 0; i < packedNodes; ++i)
    order[i] = static_cast<std::uint32_t>(i);
  for (int t = 0;; ++t) {
    if ((s >> node_Apoptosis) & 1)
      return true;
    if (t == 20)
      return false;
    s = packedStep<Draw>(rng, s, order);
  }
}

// The whole run of `steps` steps; the outcome is Apoptosis at the end.
bool handRun(std::uint64_t index, std::uint64_t steps) {
  FastRandom rng = FastRandom::forSample(seed, index);
  std::uint64_t s = packedInitial;
  std::uint32_t order[packedNodes];
  for (int i = 0; i < packedNodes; ++i)
    order[i] = static_cast<std::uint32_t>(i);
  for (std::uint64_t t = 0; t < steps; ++t)
    s = packedStep<below>(rng, s, order);
  return (s >> node_Apoptosis) & 1;
}

using bench::median;
using bench::seconds;
using bench::timeSamples;

std::string readFile(const std::string &path) { return bench::readFile(path, "tlgl"); }

} // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::string(argv[1]) == "hand") {
    std::uint64_t count = 0;
    const double s = timeSamples(std::strtoull(argv[2], nullptr, 10), handApoptosis<below>, count);
    std::printf("%.6f %llu\n", s, static_cast<unsigned long long>(count));
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: tlgl SAMPLES ROUNDS MODEL.bn | tlgl hand SAMPLES MODEL.bn\n");
    return 2;
  }
  const std::uint64_t samples = std::strtoull(argv[1], nullptr, 10);
  const int rounds = std::atoi(argv[2]);
  ReadResult read = readBn(readFile(argv[3]));
  if (read.error) {
    std::fprintf(stderr, "tlgl: %s line %d: %s\n", argv[3], read.error->line,
                 read.error->message.c_str());
    return 1;
  }
  Network net = read.network;
  RunSettings run;
  std::string error;
  resolveSettings(net, {}, run, error);
  if (!error.empty() || net.nodes.size() != static_cast<std::size_t>(packedNodes) ||
      run.scheme != Scheme::Async) {
    std::fprintf(stderr, "tlgl: %s is not the packed network (async, %d nodes) %s\n", argv[3],
                 packedNodes, error.c_str());
    return 1;
  }
  const std::uint64_t steps = run.steps;
  // The tables are the rules: check them on random words.
  FastRandom words(1);
  for (int k = 0; k < 100000; ++k) {
    const std::uint64_t s = words.next64();
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(packedNodes); ++i)
      if (tableRule(i, s) != packedRule(i, s)) {
        std::fprintf(stderr, "tlgl: the truth table of node %u is not its rule\n", i);
        return 1;
      }
  }
  Program program(net, run);
  bltl::ParseResult parsed = bltl::parseProperty("F<=20 Apoptosis");
  bltl::MonitorBuild built = bltl::Monitor::build(parsed.formula, program.names(), "");
  if (!built.monitor) {
    std::fprintf(stderr, "tlgl: no monitor\n");
    return 1;
  }
  smc::cli::PropertySample check(program, *built.monitor, seed);
  Simulator sim(program);
  const std::size_t apoptosis = static_cast<std::size_t>(node_Apoptosis);

  struct Row {
    const char *name;
    std::function<bool(std::uint64_t)> hand, engine;
    bool sameRuns;
  };
  std::vector<Row> rows = {
      {"T-LGL async, F<=20 Apoptosis: one sample of smc check", handApoptosis<below>,
       [&](std::uint64_t i) { return check(i); }, true},
      {"T-LGL async, the whole run (60 steps)", [&](std::uint64_t i) { return handRun(i, steps); },
       [&](std::uint64_t i) {
         FastRandom rng = FastRandom::forSample(seed, i);
         bool last = false;
         sim.run(rng, [&](std::uint64_t, const std::uint8_t *s) {
           last = s[apoptosis] != 0;
           return true;
         });
         return last;
       },
       true},
      {"hand loop, Lemire's draws (other runs) against CPython's, F<=20 Apoptosis",
       handApoptosis<below>, handApoptosis<lemire>, false},
  };
  std::printf("| case | reference (samples/s) | measured (samples/s) | measured / reference time "
              "| successes (reference, measured) |\n|---|---|---|---|---|\n");
  for (Row &r : rows) {
    std::vector<double> ratios, refRate, rate;
    std::uint64_t nh = 0, ne = 0;
    for (int k = 0; k < rounds; ++k) {
      const double th = timeSamples(samples, r.hand, nh);
      const double te = timeSamples(samples, r.engine, ne);
      if (r.sameRuns && nh != ne) {
        std::fprintf(stderr, "tlgl: %s: %llu against %llu successes: the loops draw differently\n",
                     r.name, static_cast<unsigned long long>(nh),
                     static_cast<unsigned long long>(ne));
        return 1;
      }
      ratios.push_back(te / th);
      refRate.push_back(static_cast<double>(samples) / th);
      rate.push_back(static_cast<double>(samples) / te);
    }
    std::printf("| %s | %.3g | %.3g | %.3f | %llu, %llu |\n", r.name, median(refRate), median(rate),
                median(ratios), static_cast<unsigned long long>(nh),
                static_cast<unsigned long long>(ne));
  }
  return 0;
}
