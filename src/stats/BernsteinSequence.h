// BernsteinSequence: an anytime-valid confidence sequence for the mean of
// bounded observations, and DifferenceSequence, its use for the difference
// of two success probabilities observed in pairs (`smc compare`).
//
// Method: the predictable plug-in empirical-Bernstein confidence sequence
// (PrPl-EB) of I. Waudby-Smith and A. Ramdas, Estimating means of bounded
// random variables by betting, J. R. Stat. Soc. B 86, 2024, Theorem 2 (its
// supermartingale is that of S. R. Howard, A. Ramdas, J. McAuliffe,
// J. Sekhon, Time-uniform, nonparametric, nonasymptotic confidence
// sequences, Ann. Statist. 49, 2021). For observations X_1, X_2, ... in
// [0, 1] with conditional mean m given the past, and alpha = 1 - coverage:
//
//   mu_t      = (1/2 + sum_{i<=t} X_i) / (t + 1)             (mu_0 = 1/2)
//   sigma2_t  = (1/4 + sum_{i<=t} (X_i - mu_i)^2) / (t + 1)  (sigma2_0 = 1/4)
//   lambda_t  = min(sqrt(2 log(2/alpha) / (sigma2_{t-1} t log(1 + t))), c)
//   v_t       = 4 (X_t - mu_{t-1})^2
//   psi(l)    = (-log(1 - l) - l) / 4
//   C_t       = sum lambda_i X_i / sum lambda_i
//               +- (log(2/alpha) + sum v_i psi(lambda_i)) / sum lambda_i
//
// with the truncation c = 1/2 (the paper's suggestion). lambda_t and mu_{t-1}
// are fixed before X_t is seen (predictable), which is what makes
// exp(sum lambda_i (X_i - m) - sum v_i psi(lambda_i)) and its mirror image
// non-negative supermartingales; Ville's inequality on their average gives
// P(m in C_t for every t) >= coverage, for every law of the observations
// with that conditional mean. The interval reported is the running
// intersection of C_1, ..., C_t with [0, 1], which keeps the promise (on the
// event that m is in every C_t it is in their intersection) and is nested.
//
// The difference: pairs (Y_A, Y_B) of 0/1 outcomes, independent across pairs
// but of any joint law within a pair (common random numbers make them
// correlated), give D = Y_B - Y_A in {-1, 0, 1}, of mean p_B - p_A; the
// sequence runs on X = (D + 1) / 2 in [0, 1] and maps the interval back.
// Nothing here prints or ends the process.
#ifndef SMC_BERNSTEINSEQUENCE_H
#define SMC_BERNSTEINSEQUENCE_H

#include <cstdint>

namespace smc {

class BernsteinSequence {
public:
  // coverage in (0, 1); truncation c in (0, 1).
  explicit BernsteinSequence(double coverage, double truncation = 0.5);

  // Adds one observation in [0, 1].
  void add(double x);

  std::uint64_t count() const { return n_; }
  // The running intersection (0 and 1 before any observation).
  double lower() const { return lower_; }
  double upper() const { return upper_; }
  // The last C_t before intersection (its centre is the weighted mean).
  double rawLower() const { return rawLower_; }
  double rawUpper() const { return rawUpper_; }
  // The weighted mean sum lambda_i X_i / sum lambda_i (1/2 before any).
  double centre() const;

private:
  double logTerm_, truncation_;
  std::uint64_t n_ = 0;
  double sum_ = 0;       // sum X_i
  double squares_ = 0;   // sum (X_i - mu_i)^2
  double mu_ = 0.5;      // mu_{t}
  double sigma2_ = 0.25; // sigma2_{t}
  double weights_ = 0;   // sum lambda_i
  double weighted_ = 0;  // sum lambda_i X_i
  double penalty_ = 0;   // sum v_i psi(lambda_i)
  double lower_ = 0, upper_ = 1, rawLower_ = 0, rawUpper_ = 1;
};

// p_B - p_A from paired outcomes, with the counts of each side.
class DifferenceSequence {
public:
  explicit DifferenceSequence(double coverage) : sequence_(coverage) {}

  void add(bool a, bool b) {
    successesA_ += a;
    successesB_ += b;
    sequence_.add((static_cast<double>(b) - static_cast<double>(a) + 1) / 2);
  }

  std::uint64_t samples() const { return sequence_.count(); }
  std::uint64_t successesA() const { return successesA_; }
  std::uint64_t successesB() const { return successesB_; }
  // The empirical difference (successesB - successesA) / samples (0 before
  // any sample).
  double estimate() const;
  // The interval for p_B - p_A, inside [-1, 1].
  double lower() const { return 2 * sequence_.lower() - 1; }
  double upper() const { return 2 * sequence_.upper() - 1; }

private:
  BernsteinSequence sequence_;
  std::uint64_t successesA_ = 0, successesB_ = 0;
};

} // namespace smc

#endif
