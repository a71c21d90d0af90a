// The time-course study: the probability that each chosen node is on (and
// each observed state formula holds) at every step of a run, every cell
// within ±delta at once with probability at least the confidence, from a
// fixed number of samples (Hoeffding's two-sided bound with a union bound
// over the cells). A study from a typed request to a result, printing
// nothing: smc timecourse (and smc_mpi's) is its front end, which checks
// the outputs against the inputs, writes the table and draws the chart.
#ifndef SMC_TIMECOURSESTUDY_H
#define SMC_TIMECOURSESTUDY_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Distribution.h"
#include "Model.h"
#include "Program.h"
#include "StateFormula.h"

namespace smc::cli {

struct TimecourseRequest {
  ModelOptions model;
  double delta = 0;      // 0 < delta < 0.5
  double confidence = 0; // 0 < confidence < 1
  std::vector<std::string> nodes;
  std::vector<std::string> observe; // NAME=FORMULA
  std::optional<std::uint64_t> seed, maxSamples;
  std::optional<unsigned> threads;
};

// Hoeffding's two-sided bound with a union bound (Bonferroni) over `cells`
// cells: the fewest samples N such that every cell's mean of N Bernoulli
// draws is within delta of its probability at once with probability at
// least 1 - alpha, N = ceil(ln(2 cells / alpha) / (2 delta^2)) (Hoeffding
// 1963, Theorem 1). 0 when the count would not fit 64 bits.
std::uint64_t hoeffdingSamples(double cells, double delta, double alpha);

// The half-width that n samples give every cell at once, at error alpha:
// sqrt(ln(2 cells / alpha) / (2 n)).
double hoeffdingHalfWidth(double cells, std::uint64_t n, double alpha);

// The rows of the table: the chosen nodes, then the observed formulas.
struct TimecourseRows {
  std::vector<std::string> names;
  std::vector<std::uint32_t> nodes;   // node index of each node row
  std::vector<StateFormula> formulas; // one per observed row
};

struct TimecourseResult {
  // The run was stopped (a signal) after `delivered` samples: nothing else
  // is meaningful.
  bool interrupted = false;
  std::uint64_t delivered = 0;
  std::uint64_t seed = 0;
  std::uint64_t samples = 0; // drawn (at most the bound's count, by --max-samples)
  // The probability of row r at step t, p[t * rows + r] (the primary
  // process's only).
  std::vector<double> p;
};

// One study: prepared (every input checked), planned (the bound's sample
// count) and run.
class TimecourseStudy {
public:
  // Checks the request: delta and confidence, the model with its overrides
  // and conditions, the rows, the number of cells. False with the error line.
  bool prepare(const TimecourseRequest &request, std::string &error);
  // The bound's sample count; false with the error line when it needs more
  // than 2^63-1 samples, or when the threads' tables of counts would not
  // fit the memory this process may use.
  bool plan(std::string &error);
  // Draws the samples over d (collective; the seed is resolved here) and
  // sums the counts onto the primary process.
  TimecourseResult run(const Distribution &d) const;

  const TimecourseRows &rows() const { return rows_; }
  std::uint64_t steps() const { return program_->steps(); }
  double cells() const { return cells_; }
  std::uint64_t needed() const { return needed_; }
  double alpha() const { return 1 - request_.confidence; }

private:
  TimecourseRequest request_;
  ModelRun model_;
  std::optional<engine::Program> program_;
  TimecourseRows rows_;
  double cells_ = 0;
  std::uint64_t needed_ = 0;
};

} // namespace smc::cli

#endif
