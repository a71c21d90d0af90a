// SplitRule: the test line `SPLIT <r> <c>` (the probability of a rare event
// by importance splitting, with relative half-width r at confidence c) and
// its stopping rule over independent repetitions of the splitting
// algorithm. The simulation is the engine's; here are only the numbers.
//
// Stopping on a CLT interval of the repetitions seen so far undercovers
// (repetitions that happen to come out low also look precise), and so does
// an interval from the second stage's own spread: the repetitions' estimates
// are skewed to the right, so a low mean comes with a low spread. The rule is
// therefore two-stage in Stein's way (C. Stein, Ann. Math. Statist. 16,
// 1945): the pilot alone fixes both the size M of the second stage and the
// spread its interval states, so the interval's width is independent of the
// second stage's mean, and the estimate is that mean alone (unbiased, as
// each repetition is; M depends on the pilot only).
//
// The spread is the relative variance v = Var(X)/p² of one repetition X,
// bounded from above on the pilot: s²/m² (n-1)/χ²_{1-γ}(n-1) at
// γ = `boundConfidence`, the chi-square upper bound of a variance
// (W. G. Cochran, Sampling Techniques, 3rd ed., Wiley 1977, §4.7; GSL's
// gsl_cdf_chisq_Pinv). A right-skewed law's s from 30 repetitions is low
// more often than not; the bound makes the second stage large enough that
// its realised relative half-width is about r (docs/validation.md).
//   M = max(pilotRuns, ceil((z / r)² v)),   z = Φ^{-1}((1 + c) / 2)
// (gsl_cdf_ugaussian_Pinv). With m the second stage's mean and
// e = z sqrt(max(v, v_M) / M) (v_M: the second stage's own s²/m², which
// can only widen it), the interval is the set of p where
// |m - p| <= e p, the inversion of a normal mean whose standard deviation is
// proportional to p: [m / (1 + e), m / (1 - e)], relative half-width about
// r, leaning up as a right-skewed estimate needs (where e >= 1, only the
// second stage's spread can make it so, the upper end is m (1 + e)).
// A pilot with fewer than `pilotHits` non-zero estimates cannot size the
// second stage (its mean and spread say nothing yet): it grows by
// `pilotRuns` repetitions at a time until it has them. Where most
// repetitions end at 0 (fewer than `sparseHits` of a block of `pilotRuns`
// non-zero), the particles die out at a level that nearly no path passes
// (paths that no noise has moved yet all tie at their start), and more
// particles are what helps: if the rule may (up to `mostParticles`), such a
// block makes it start the pilot afresh with `particleGrowth` times the
// particles. Every repetition of the second stage has the same N, fixed
// by the pilot alone, so its mean stays unbiased. The discarded blocks
// count towards the runs and the cap. The cap on repetitions ends either
// stage undecided.
#ifndef SMC_SPLITRULE_H
#define SMC_SPLITRULE_H

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace smc {

struct SplitParameters {
  double r = 0, c = 0;
};

// Whether the line's first word is SPLIT (any case).
bool isSplitLine(const std::string &line);

// A SPLIT line: its label ("SPLIT 0.2 0.95") and parameters.
struct SplitLine {
  std::string label;
  SplitParameters parameters;
};

// Reads a SPLIT line; nullopt with error set to the line as read and the
// reason ("SPLIT 0.2: missing the confidence c", "SPLIT 2 0.9 : must have
// 0 < r < 1").
std::optional<SplitLine> parseSplitLine(const std::string &line, std::string &error);

class SplitRule {
public:
  static constexpr std::uint64_t pilotRuns = 30;
  static constexpr std::uint64_t pilotHits = 3;
  static constexpr double boundConfidence = 0.9;
  static constexpr std::uint64_t sparseHits = 10;
  static constexpr std::uint32_t particleGrowth = 10;

  // cap: the most repetitions in all; particles: the first N, which may
  // grow up to mostParticles (no growth where it is not larger).
  SplitRule(const SplitParameters &parameters, std::uint64_t cap, std::uint32_t particles = 100,
            std::uint32_t mostParticles = 0);

  // The particles N of the next repetitions.
  std::uint32_t particles() const { return particles_; }

  // The repetitions wanted next (0: the rule has ended, decided or at the
  // cap).
  std::uint64_t wanted() const;
  // The next repetition's estimate and its levels, in index order.
  void add(double estimate, std::uint32_t levels);

  bool decided() const { return stage_ == Stage::Done; }
  bool ended() const { return wanted() == 0; }
  std::uint64_t runs() const { return discarded_ + pilot_.n + final_.n; }
  // The estimate: the second stage's mean once it has begun, else the
  // pilot's.
  double estimate() const;
  // The interval of a decided rule.
  double lower() const { return interval().first; }
  double upper() const { return interval().second; }
  // The mean number of levels of the repetitions counted in the estimate,
  // rounded.
  std::uint64_t levels() const;
  // The second stage's planned size (0 before it is fixed).
  std::uint64_t planned() const { return planned_; }
  // The pilot's upper bound of the relative variance (0 before it is
  // fixed).
  double boundedVariance() const { return variance_; }

private:
  struct Moments {
    std::uint64_t n = 0, hits = 0;
    // Running mean and sum of squared deviations (Welford).
    double mean = 0, m2 = 0, levels = 0;
    void add(double x, std::uint32_t l);
    double sd() const;
  };
  enum class Stage { Pilot, Final, Done };
  std::pair<double, double> interval() const;
  SplitParameters p_;
  std::uint64_t cap_;
  double z_;
  Stage stage_ = Stage::Pilot;
  Moments pilot_, final_;
  std::uint64_t planned_ = 0;
  double variance_ = 0;
  std::uint32_t particles_, mostParticles_;
  std::uint64_t discarded_ = 0; // pilot repetitions with fewer particles
};

// The upper bound at confidence gamma of one repetition's relative
// variance from n estimates with mean m and variance s2 (see above).
// Infinite where nothing bounds it (n < 2, m = 0).
double relativeVarianceBound(std::uint64_t n, double m, double s2, double gamma);

} // namespace smc

#endif
