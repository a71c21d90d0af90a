// Sequential: the exact distribution of a sequential rule's outcome at a
// fixed success probability p, by forward propagation over the sample path,
// and the same quantities from simulated runs, for rules whose state may
// depend on the path and not only on the last counts (the running interval
// of the confidence sequence CS). The study (validate.cpp) uses it for CS,
// whose exact figures need the event that p stayed in every C_k, which
// Experiment's propagation over (n, x) does not follow.
//
// A rule, as seen here, is a copyable value with
//   Point point(n, x) const   the part of a step that depends on the counts
//                             alone (computed once per (n, x));
//   Step advance(const Point &)  the step itself, which may change the rule;
//   Key key() const           two rules with equal keys at equal counts have
//                             the same future (Key has operator<).
// The exact computation carries, from n to n + 1, the probability of every
// undecided (x, key) and removes the mass of each decision; mass below a
// floor (1e-250 unless given) is dropped and counted as undecided, and paths alive at the cap are
// undecided and enter the sample number at the cap, as in Experiment. For a
// rule whose key is constant this is the study's usual propagation over
// (n, x).
#ifndef SMC_VALIDATE_SEQUENTIAL_H
#define SMC_VALIDATE_SEQUENTIAL_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

#include "ConfidenceSequence.h"

namespace smc {

enum class Stop { Continue, AcceptNull, RejectNull, Estimate };

// A step's outcome; estimate, lo, hi and stayed matter for Stop::Estimate
// only. stayed: p has lain in every interval the rule has formed so far
// (for a confidence sequence the event that Ville's inequality bounds).
struct Step {
  Stop stop;
  double estimate, lo, hi;
  bool stayed;
};

// Probabilities (exact) or fractions (simulated) of each outcome; covered:
// |estimate - p| <= delta (slack 1e-12, as in Experiment); inInterval:
// lo <= p <= hi at the stop. Sample numbers count undecided paths at the cap.
struct Outcome {
  double accepted = 0, rejected = 0, estimated = 0, undecided = 0;
  double covered = 0, inInterval = 0, stayed = 0;
  double meanN = 0, sdN = 0;
  unsigned long minN = 0, maxN = 0; // simulated runs only
  std::size_t maxStates = 0;        // exact: the most (x, key) classes at one n
};

namespace detail {

inline void record(Outcome &o, const Step &s, double p, double delta, double w) {
  const double slack = 1e-12;
  switch (s.stop) {
  case Stop::AcceptNull:
    o.accepted += w;
    break;
  case Stop::RejectNull:
    o.rejected += w;
    break;
  case Stop::Estimate:
    o.estimated += w;
    o.covered += std::fabs(s.estimate - p) <= delta + slack ? w : 0;
    o.inInterval += p >= s.lo - slack && p <= s.hi + slack ? w : 0;
    o.stayed += s.stayed ? w : 0;
    break;
  case Stop::Continue:
    break;
  }
}

} // namespace detail

// The exact outcome of `fresh` at p, with at most `cap` samples; delta is
// the half-width against which estimates are counted as covering p. Classes
// with mass below `tiny` are dropped and counted as undecided (the study's
// 1e-250 keeps x within about 34 standard deviations; a confidence sequence
// at c = 0.99 and delta = 0.01 needs 1e-18 to finish in minutes).
template <class Rule>
Outcome exactOutcome(const Rule &fresh, double p, unsigned long cap, double delta,
                     double tiny = 1e-250) {
  struct Path {
    unsigned long x;
    Rule rule;
    double mass;
  };
  Outcome o;
  double sumN2 = 0;
  std::vector<Path> alive{{0, fresh, 1.0}}, next;
  unsigned long n = 0;
  while (!alive.empty() && n < cap) {
    ++n;
    const double nd = static_cast<double>(n);
    next.clear();
    for (const Path &path : alive) {
      next.push_back({path.x, path.rule, path.mass * (1 - p)});
      next.push_back({path.x + 1, path.rule, path.mass * p});
    }
    // Sorted by (x, key), equal classes are adjacent and merge.
    std::sort(next.begin(), next.end(), [](const Path &a, const Path &b) {
      return a.x != b.x ? a.x < b.x : a.rule.key() < b.rule.key();
    });
    alive.clear();
    for (std::size_t i = 0; i < next.size();) {
      const unsigned long x = next[i].x;
      auto point = fresh.point(n, x);
      for (; i < next.size() && next[i].x == x;) {
        Path merged = next[i++];
        while (i < next.size() && next[i].x == x && !(merged.rule.key() < next[i].rule.key()))
          merged.mass += next[i++].mass;
        if (merged.mass < tiny) {
          o.undecided += merged.mass;
          continue;
        }
        const Step s = merged.rule.advance(point);
        if (s.stop == Stop::Continue) {
          alive.push_back(merged);
          continue;
        }
        detail::record(o, s, p, delta, merged.mass);
        o.meanN += merged.mass * nd;
        sumN2 += merged.mass * nd * nd;
      }
    }
    o.maxStates = std::max(o.maxStates, alive.size());
  }
  const double capd = static_cast<double>(cap);
  for (const Path &path : alive) {
    o.undecided += path.mass;
    o.meanN += path.mass * capd;
    sumN2 += path.mass * capd * capd;
  }
  o.sdN = std::sqrt(std::max(0.0, sumN2 - o.meanN * o.meanN));
  return o;
}

// `runs` simulated runs of `fresh` at p, one sample per step, with outcomes
// from std::mt19937_64 seeded with `seed` (a sample succeeds when the top 53
// bits, read as a double in [0, 1), are below p, as in Experiment).
template <class Rule>
Outcome simulatedOutcome(const Rule &fresh, double p, unsigned long runs, unsigned long cap,
                         double delta, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  Outcome o;
  o.minN = cap;
  double sumN = 0, sumN2 = 0;
  for (unsigned long r = 0; r < runs; ++r) {
    Rule rule = fresh;
    unsigned long n = 0, x = 0;
    Step s{Stop::Continue, 0, 0, 0, true};
    while (s.stop == Stop::Continue && n < cap) {
      ++n;
      x += static_cast<double>(gen() >> 11) * 0x1.0p-53 < p;
      s = rule.advance(rule.point(n, x));
    }
    if (s.stop == Stop::Continue)
      o.undecided += 1;
    detail::record(o, s, p, delta, 1);
    const double nd = static_cast<double>(n);
    sumN += nd;
    sumN2 += nd * nd;
    o.minN = std::min(o.minN, n);
    o.maxN = std::max(o.maxN, n);
  }
  const double R = static_cast<double>(runs);
  for (double *f :
       {&o.accepted, &o.rejected, &o.estimated, &o.undecided, &o.covered, &o.inInterval, &o.stayed})
    *f /= R;
  o.meanN = sumN / R;
  o.sdN = runs > 1 ? std::sqrt(std::max(0.0, (sumN2 - R * o.meanN * o.meanN) / (R - 1))) : 0;
  return o;
}

// The confidence sequence as a rule: with its running intersection (the
// rule itself), or stopping on C_n alone. It also follows whether the true
// p has left some C_k so far (`left`); p lies in the running interval
// exactly when it has not.
//
// With the intersection the state is the pair of running ends, which
// differs on almost every path (10^7 classes after 100 samples at p = 1/2),
// so only the rule on C_n alone is computed exactly. It bounds the rule
// with the intersection on every path: the running interval lies inside
// C_n, so it is narrower and stops no later; hence the exact mean sample
// number without the intersection bounds the one with it from above, and
// the exact probability that p stays in every C_k until the later stop
// bounds its coverage from below.
struct SequenceRule {
  using Point = Interval;
  MixtureSequence cs;
  bool intersect;
  double truth;
  bool left = false;
  Interval point(unsigned long n, unsigned long x) const { return cs.mixtureInterval(n, x); }
  Step advance(const Interval &current);
  std::tuple<double, double, bool> key() const {
    return intersect ? std::make_tuple(cs.lo(), cs.hi(), left) : std::make_tuple(0.0, 0.0, left);
  }
};

} // namespace smc

#endif
