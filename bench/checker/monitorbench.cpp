// Micro-benchmark of the incremental Monitor against a hand-written loop
// that evaluates the same property inline, as a simulator with the
// property compiled in would. Both stop at the row where the verdict is
// known; both must give the same verdicts (checked).
//
// Samples: runs of 41 states (steps 0..40) of a 10-node Boolean network in
// which each node flips with probability 0.1 per step, from a random
// start, generated once (the "stored" case) or step by step with a small
// xorshift generator (the "simulated" case, where the monitor's cost sits
// beside a minimal simulation step). Times are medians of interleaved
// repetitions; ratios are monitor / inline.
//
//   monitorbench [SAMPLES [REPS]]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Monitor.h"
#include "Parser.h"

namespace {

constexpr int nodes = 10;
constexpr int steps = 41;

struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // One step of the network: every node flips with probability 0.1.
  void step(std::uint8_t *state) {
    std::uint64_t r = next();
    for (int c = 0; c < nodes; ++c, r >>= 6)
      if ((r & 63) < 6)
        state[c] ^= 1;
  }
  void start(std::uint8_t *state) {
    std::uint64_t r = next();
    for (int c = 0; c < nodes; ++c, r >>= 1)
      state[c] = r & 1;
  }
};

// The two properties, hand-written. Columns 0 and 1 are CycA and CycE (or a
// and b).
inline bool inlineF(const std::uint8_t *s) { return s[0] && !s[1]; }
inline bool inlineG(const std::uint8_t *s) { return s[0] || s[1]; }

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

struct Case {
  const char *property;
  bool eventually; // F (else G)
};

} // namespace

int main(int argc, char **argv) {
  const size_t samples = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
  const int reps = argc > 2 ? std::atoi(argv[2]) : 15;
  std::vector<std::string> columns = {"CycA", "CycE"};
  for (int c = 2; c < nodes; ++c)
    columns.push_back("n" + std::to_string(c));
  // The stored runs.
  std::vector<std::uint8_t> runs(samples * steps * nodes);
  Rng gen{0x9e3779b97f4a7c15ull};
  for (size_t k = 0; k < samples; ++k) {
    std::uint8_t *s = &runs[k * steps * nodes];
    gen.start(s);
    for (int t = 1; t < steps; ++t) {
      std::copy(s + (t - 1) * nodes, s + t * nodes, s + t * nodes);
      gen.step(s + t * nodes);
    }
  }
  const Case cases[] = {{"F<=40 (CycA & !CycE)", true}, {"G<=40 (CycA | CycE)", false}};
  std::printf("%-24s %-10s %12s %12s %7s %8s\n", "property", "samples", "inline ns", "monitor ns",
              "ratio", "holds");
  for (const Case &c : cases) {
    bltl::ParseResult parsed = bltl::parseProperty(c.property);
    bltl::MonitorBuild built = bltl::Monitor::build(parsed.formula, columns, c.property);
    if (!built.monitor) {
      std::fprintf(stderr, "%s\n", built.error.message.c_str());
      return 1;
    }
    bltl::Monitor &m = *built.monitor;
    for (int simulated = 0; simulated < 2; ++simulated) {
      std::vector<double> inlineTimes, monitorTimes;
      size_t inlineHolds = 0, monitorHolds = 0;
      for (int r = 0; r < reps; ++r) {
        // Inline.
        size_t holds = 0;
        Rng rng{0x1234567ull + static_cast<std::uint64_t>(r)};
        std::uint8_t state[nodes];
        auto t0 = std::chrono::steady_clock::now();
        for (size_t k = 0; k < samples; ++k) {
          bool v = !c.eventually;
          if (simulated)
            rng.start(state);
          for (int t = 0; t < steps; ++t) {
            const std::uint8_t *s = simulated ? state : &runs[(k * steps + t) * nodes];
            if (simulated && t > 0)
              rng.step(state);
            if (c.eventually ? inlineF(s) : !inlineG(s)) {
              v = c.eventually;
              break;
            }
          }
          holds += v;
        }
        auto t1 = std::chrono::steady_clock::now();
        inlineTimes.push_back(seconds(t0, t1));
        inlineHolds = holds;
        // Monitor.
        holds = 0;
        rng = Rng{0x1234567ull + static_cast<std::uint64_t>(r)};
        t0 = std::chrono::steady_clock::now();
        for (size_t k = 0; k < samples; ++k) {
          m.reset();
          bltl::Verdict v = bltl::Verdict::Unknown;
          if (simulated)
            rng.start(state);
          for (int t = 0; t < steps && v == bltl::Verdict::Unknown; ++t) {
            const std::uint8_t *s = simulated ? state : &runs[(k * steps + t) * nodes];
            if (simulated && t > 0)
              rng.step(state);
            v = m.push(s);
          }
          if (v == bltl::Verdict::Unknown)
            v = m.finish();
          holds += v == bltl::Verdict::True;
        }
        t1 = std::chrono::steady_clock::now();
        monitorTimes.push_back(seconds(t0, t1));
        monitorHolds = holds;
      }
      if (inlineHolds != monitorHolds) {
        std::fprintf(stderr, "%s: inline %zu, monitor %zu holds\n", c.property, inlineHolds,
                     monitorHolds);
        return 1;
      }
      std::sort(inlineTimes.begin(), inlineTimes.end());
      std::sort(monitorTimes.begin(), monitorTimes.end());
      double in = inlineTimes[reps / 2] / samples * 1e9;
      double mo = monitorTimes[reps / 2] / samples * 1e9;
      std::printf("%-24s %-10s %12.1f %12.1f %7.2f %7.1f%%\n", c.property,
                  simulated ? "simulated" : "stored", in, mo, mo / in,
                  100.0 * inlineHolds / samples);
    }
  }
  return 0;
}
