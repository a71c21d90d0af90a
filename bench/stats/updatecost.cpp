// updatecost: processor time of one update(n, x) of each statistical test,
// fed one Bernoulli(p) sample at a time as the serial loop feeds them, runs
// restarted (reset) whenever a test decides. SPRT's update, a few
// logarithms, is the baseline of the ratio column; CS is also timed with
// both ends of C_n solved on every call (MixtureSequence::mixtureInterval,
// the cost without the skipped solves) on the same sample path.
//
//   updatecost [updates per row, default 2000000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gsl/gsl_errno.h>

#include "ConfidenceSequence.h"
#include "Registry.h"

using namespace smc;

namespace {

std::unique_ptr<Test> build(const std::string &line) {
  const TestRow *row = findRow(line);
  Built built = buildTest(*row, line, [] { return 1ul; });
  if (built.test == nullptr) {
    std::fprintf(stderr, "%s\n", built.error.text().c_str());
    std::exit(1);
  }
  return std::move(built.test);
}

// Nanoseconds per call of step(n, x) over `updates` calls along one seeded
// path; step returns whether the run decided (then the counts restart).
double timePath(double p, unsigned long updates,
                const std::function<bool(unsigned long, unsigned long)> &step,
                const std::function<void()> &restart, unsigned long &decisions) {
  std::mt19937_64 gen(12345);
  unsigned long n = 0, x = 0;
  decisions = 0;
  const auto start = std::chrono::steady_clock::now();
  for (unsigned long i = 0; i < updates; ++i) {
    ++n;
    x += static_cast<double>(gen() >> 11) * 0x1.0p-53 < p;
    if (step(n, x)) {
      ++decisions;
      restart();
      n = x = 0;
    }
  }
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  return took.count() / static_cast<double>(updates);
}

} // namespace

int main(int argc, char **argv) {
  gsl_set_error_handler_off();
  const unsigned long updates = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000000;
  const std::vector<std::string> lines = {"SPRT 0.5 100 0.05", "WALD 0.5 0.05 0.01 0.01",
                                          "CHB 0.05 0.95",     "BEST 0.05 0.95 1 1",
                                          "CS 0.05 0.95",      "CS 0.01 0.99"};
  std::printf("| test | p | ns per update | ratio to SPRT | decisions |\n|---|---|---|---|---|\n");
  for (double p : {0.5, 0.05}) {
    double baseline = 0;
    for (const std::string &line : lines) {
      std::unique_ptr<Test> test = build(line);
      unsigned long decisions = 0;
      const double ns = timePath(
          p, updates,
          [&](unsigned long n, unsigned long x) {
            return test->update(n, x) != Verdict::Undecided;
          },
          [&] { test->reset(); }, decisions);
      if (baseline == 0)
        baseline = ns;
      std::printf("| `%s` | %g | %.1f | %.2f | %lu |\n", line.c_str(), p, ns, ns / baseline,
                  decisions);
      if (line.compare(0, 2, "CS") == 0) {
        const auto *cs = dynamic_cast<const ConfidenceSequence *>(test.get());
        MixtureSequence full = cs->sequence();
        full.restart();
        const double fullNs = timePath(
            p, updates,
            [&](unsigned long n, unsigned long x) {
              return full.advance(full.mixtureInterval(n, x));
            },
            [&] { full.restart(); }, decisions);
        std::printf("| `%s`, both ends solved | %g | %.1f | %.2f | %lu |\n", line.c_str(), p,
                    fullNs, fullNs / baseline, decisions);
      }
    }
  }
  return 0;
}
