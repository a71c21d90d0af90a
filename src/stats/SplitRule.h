// SplitRule: the test line `SPLIT <r> <c>` (the probability of a rare event
// by importance splitting, with relative half-width r at confidence c) and
// its stopping rule over independent repetitions of the splitting
// algorithm. The simulation is the engine's; here are only the numbers.
//
// Stopping on a CLT interval of the repetitions seen so far undercovers
// (repetitions that happen to come out low also look precise), so the rule
// is two-stage (C. Stein, Ann. Math. Statist. 16, 1945, in its large-sample
// form): a pilot of at least `pilotRuns` repetitions gives the mean m and
// standard deviation s, which fix the number of further repetitions
//   M = max(pilotRuns, ceil((z s / (r m))^2)),   z = Φ^{-1}((1 + c) / 2)
// (GSL's gsl_cdf_ugaussian_Pinv); the estimate and the interval come from
// those M repetitions alone: an asymptotic interval, its lower end at 0 at
// the least. The repetitions' estimates are skewed to the right (a rare
// repetition far above the rest), and then a low mean comes with a low
// spread, so the plain mean ± z s / sqrt(M) misses low more often than
// 1 - c. The interval is therefore Johnson's skewness-corrected one
// (N. J. Johnson, Modified t tests and confidence intervals for asymmetrical
// populations, JASA 73(363), 1978): with t = (mean - μ) sqrt(M) / s and g
// the sample skewness, the μ where |t + g/(6 sqrt M) + g t²/(3 sqrt M)| <= z,
// on the branch through t = 0 (the root of the quadratic; where it has none,
// the branch's end). With g = 0 it is the plain interval. The shift of its
// centre, g / (6 sqrt M) standard errors up, exceeds z at a low confidence
// (c = 0.01), where the interval would lie wholly above the mean: it is
// widened to hold the estimate it is reported with. A pilot with fewer than
// `pilotHits` non-zero estimates cannot size the second stage (its mean
// and spread say nothing yet): it grows by `pilotRuns` repetitions at a time
// until it has them. The cap on repetitions ends either stage undecided.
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

  // cap: the most repetitions in all.
  SplitRule(const SplitParameters &parameters, std::uint64_t cap);

  // The repetitions wanted next (0: the rule has ended, decided or at the
  // cap).
  std::uint64_t wanted() const;
  // The next repetition's estimate and its levels, in index order.
  void add(double estimate, std::uint32_t levels);

  bool decided() const { return stage_ == Stage::Done; }
  bool ended() const { return wanted() == 0; }
  std::uint64_t runs() const { return pilot_.n + final_.n; }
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

private:
  struct Moments {
    std::uint64_t n = 0, hits = 0;
    // Running mean and sums of squared and cubed deviations (Welford;
    // the third moment's update of T. Pébay, Sandia report SAND2008-6212).
    double mean = 0, m2 = 0, m3 = 0, levels = 0;
    void add(double x, std::uint32_t l);
    double sd() const;
    double skewness() const;  // g = k3 / s^3, with the unbiased k3
  };
  enum class Stage { Pilot, Final, Done };
  std::pair<double, double> interval() const;
  SplitParameters p_;
  std::uint64_t cap_;
  double z_;
  Stage stage_ = Stage::Pilot;
  Moments pilot_, final_;
  std::uint64_t planned_ = 0;
};

} // namespace smc

#endif
