// validate_compare: statistical validation of smc compare's interval for a
// difference of probabilities (DifferenceSequence, BernsteinSequence.h).
// It feeds seeded pairs (Y_A, Y_B) of Bernoulli outcomes, in-process, over a
// grid of (p_A, p_B) and three joint laws of a pair: independent,
// comonotone (one uniform U for both: Y_A = [U < p_A], Y_B = [U < p_B], the
// strongest positive correlation, as common random numbers give a mutant
// that changes little) and antithetic (Y_B = [1 - U < p_B], the strongest
// negative one). For every point it counts the runs in which p_B - p_A
// leaves the interval at some sample count n up to a horizon (the promise:
// at most 1 - C of them, at every n at once) and the mean sample count at
// which the interval is first at most 2 delta wide (smc compare's stop).
//
//   validate_compare [--runs R] [--horizon H] [--threads K] [--seed S]
//       the full study: a markdown table on standard output
//   validate_compare --check [--threads K]
//       the reduced study for the test suite: asserts the coverage, with a
//       margin from Chernoff's bound that a correct interval exceeds by
//       chance with probability below 1e-9 per point; exit status 1 on a
//       failure
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BernsteinSequence.h"
#include "Theory.h"

using namespace smc;

namespace {

enum class Law { Independent, Comonotone, Antithetic };
const char *lawName(Law l) {
  return l == Law::Independent ? "independent" : l == Law::Comonotone ? "comonotone" : "antithetic";
}

// SplitMix64 (S. Vigna): a small seeded generator, one per run.
struct Mix {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

struct Point {
  double pA, pB;
  Law law;
  unsigned long misses = 0;  // runs with p_B - p_A outside the interval at some n <= H
  double stopSum = 0;        // sample counts at the stop, over the runs that stopped
  unsigned long stopped = 0; // runs whose interval was 2 delta wide by H
};

struct Study {
  unsigned long runs, horizon;
  double confidence, delta;
  unsigned threads;
  std::uint64_t seed;
};

void runPoint(const Study &st, Point &p, std::size_t index) {
  const double truth = p.pB - p.pA;
  unsigned long misses = 0, stopped = 0;
  double stopSum = 0;
  for (unsigned long r = 0; r < st.runs; ++r) {
    Mix g{st.seed ^ (index * 0x100000001b3ull) ^ (r * 0xd6e8feb86659fd93ull)};
    DifferenceSequence s(st.confidence);
    bool missed = false, stop = false;
    for (unsigned long n = 1; n <= st.horizon; ++n) {
      bool a, b;
      const double u = g.uniform();
      if (p.law == Law::Independent) {
        a = u < p.pA;
        b = g.uniform() < p.pB;
      } else if (p.law == Law::Comonotone) {
        a = u < p.pA;
        b = u < p.pB;
      } else {
        a = u < p.pA;
        b = 1 - u < p.pB;
      }
      s.add(a, b);
      if (!missed && (truth < s.lower() - 1e-12 || truth > s.upper() + 1e-12))
        missed = true;
      if (!stop && s.upper() - s.lower() <= 2 * st.delta) {
        stop = true;
        stopSum += static_cast<double>(n);
      }
      if (missed && stop)
        break;
    }
    misses += missed;
    stopped += stop;
  }
  p.misses = misses;
  p.stopped = stopped;
  p.stopSum = stopSum;
}

std::vector<Point> grid(const std::vector<double> &ps) {
  std::vector<Point> out;
  for (Law l : {Law::Independent, Law::Comonotone, Law::Antithetic})
    for (double a : ps)
      for (double b : ps)
        out.push_back({a, b, l});
  return out;
}

void runAll(const Study &st, std::vector<Point> &points) {
  std::vector<std::thread> team;
  for (unsigned t = 0; t < st.threads; ++t)
    team.emplace_back([&, t] {
      for (std::size_t i = t; i < points.size(); i += st.threads)
        runPoint(st, points[i], i);
    });
  for (auto &th : team)
    th.join();
}

} // namespace

int main(int argc, char **argv) {
  bool check = false;
  Study st{2000, 20000, 0.95, 0.05, 4, 20241};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() { return i + 1 < argc ? std::strtoull(argv[++i], nullptr, 10) : 0ull; };
    if (a == "--check")
      check = true;
    else if (a == "--runs")
      st.runs = value();
    else if (a == "--horizon")
      st.horizon = value();
    else if (a == "--threads")
      st.threads = static_cast<unsigned>(value());
    else if (a == "--seed")
      st.seed = value();
    else {
      std::fprintf(stderr, "validate_compare: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (st.threads == 0 || st.runs == 0 || st.horizon == 0) {
    std::fprintf(stderr, "validate_compare: runs, horizon and threads must be positive\n");
    return 2;
  }
  std::vector<Point> points;
  if (check) {
    // A lower confidence makes misses frequent enough that a wrong interval
    // shows: at C = 0.8 the promise allows 20% of the runs to miss.
    st.runs = 2000;
    st.horizon = 2000;
    st.confidence = 0.8;
    st.delta = 0.1;
    points = grid({0.05, 0.5, 0.9});
  } else {
    points = grid({0.01, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99});
  }
  runAll(st, points);

  const double allowed = 1 - st.confidence;
  const double margin = marginAbove(allowed, st.runs, 1e-9);
  int failures = 0;
  if (!check) {
    std::printf("C = %g, delta = %g, %lu runs per point, horizon %lu\n\n", st.confidence, st.delta,
                st.runs, st.horizon);
    std::printf("| law | p_A | p_B | miss rate (any n <= H) | mean samples to width 2 delta | "
                "stopped by H |\n|---|---|---|---|---|---|\n");
  }
  double worst = 0;
  for (const Point &p : points) {
    const double rate = static_cast<double>(p.misses) / static_cast<double>(st.runs);
    worst = std::max(worst, rate);
    const double mean = p.stopped ? p.stopSum / static_cast<double>(p.stopped) : NAN;
    if (!check)
      std::printf("| %s | %g | %g | %.4f | %.0f | %.3f |\n", lawName(p.law), p.pA, p.pB, rate, mean,
                  static_cast<double>(p.stopped) / static_cast<double>(st.runs));
    if (rate > allowed + margin) {
      std::fprintf(stderr,
                   "validate_compare: %s p_A %g p_B %g: miss rate %g above %g (margin %g)\n",
                   lawName(p.law), p.pA, p.pB, rate, allowed, margin);
      ++failures;
    }
  }
  if (!check) {
    std::printf("\n| law | worst miss rate | fewest mean samples | most mean samples |\n"
                "|---|---|---|---|\n");
    for (Law l : {Law::Independent, Law::Comonotone, Law::Antithetic}) {
      double w = 0, fewest = INFINITY, most = 0;
      for (const Point &p : points) {
        if (p.law != l)
          continue;
        w = std::max(w, static_cast<double>(p.misses) / static_cast<double>(st.runs));
        const double mean = p.stopped ? p.stopSum / static_cast<double>(p.stopped) : NAN;
        fewest = std::min(fewest, mean);
        most = std::max(most, mean);
      }
      std::printf("| %s | %.4f | %.0f | %.0f |\n", lawName(l), w, fewest, most);
    }
    std::printf("\nworst miss rate %.4f, promised at most %.4f\n", worst, allowed);
  } else
    std::printf("validate_compare: %zu points, worst miss rate %g, allowed %g + %g: %s\n",
                points.size(), worst, allowed, margin, failures ? "FAILED" : "ok");
  return failures ? 1 : 0;
}
