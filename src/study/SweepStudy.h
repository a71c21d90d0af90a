// The sweep study: one property and its tests checked on rows of variants
// of a model (a noise rate, one node's noise rate, the horizon, or one
// knock-out or over-expression per row), every row on the same samples
// (seed, i), so that rows differ only where the parameter matters (common
// random numbers). A knock-out or over-expression row also gives its
// difference from the unmodified model (row 0) with the anytime-valid
// interval of compare; with decide, such a row samples on until that
// interval decides (raises, lowers, within ±diffDelta) as compare's
// --decide does. Row 0's outcomes are drawn once and kept (one bit a
// sample), and every screen row pairs with them. The model is read once; each row is a typed
// override of it. A study from a typed request to results, printing
// nothing: smc sweep (and smc_mpi's) is its front end, which checks the
// outputs, writes the table as the rows end and draws the picture.
#ifndef SMC_SWEEPSTUDY_H
#define SMC_SWEEPSTUDY_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Distribution.h"
#include "Model.h"
#include "Monitor.h"
#include "Program.h"
#include "Run.h"

namespace smc::cli {

struct SweepRequest {
  ModelOptions model;
  std::optional<std::string> property, expression;
  std::vector<TestSource> tests;           // the -t lines and -f files, in order
  std::string vary;                        // "PARAMETER=VALUES"
  std::optional<unsigned> threads;         // 1 to maxThreads
  std::optional<std::uint64_t> seed;       // 0 to maxSeed
  std::optional<std::uint64_t> maxSamples; // 1 to maxSeed
  double differenceConfidence = 0.95;      // of the B - A intervals
  bool simultaneous = false;
  // decide: a screen row ends once its B - A interval lies above 0, below
  // 0 or inside [-diffDelta, diffDelta] (and its tests have decided).
  bool decide = false;
  std::optional<double> diffDelta; // above 0 and below 1; only with decide
};

// The values of a --vary text, as parsed: exposed for the unit tests.
struct Vary {
  enum class Kind { Noise, NodeNoise, Steps, Knockout, Overexpress } kind = Kind::Noise;
  std::string node;               // NodeNoise: the node
  std::vector<double> numbers;    // Noise, NodeNoise, Steps
  std::vector<std::string> names; // Knockout, Overexpress ("*": every node)
  bool logSpaced = false;
};
// Parses "PARAMETER=VALUES"; false with the error line.
bool parseVary(const std::string &text, Vary &vary, std::string &error);

// What a row changes of the command line's model options, typed: a noise
// rate, a horizon, one node's noise rate (of Vary::node) or one more fixed
// node (a knock-out or over-expression).
struct SweepOverride {
  std::optional<double> noise;
  std::optional<std::uint64_t> steps;
  std::optional<double> nodeNoise;
  std::optional<Condition> fix;
};

// One row of the table: its shown value and its override.
struct SweepRow {
  std::string value;            // "-" for the unmodified model of a screen
  std::optional<double> number; // the value of a numeric sweep
  SweepOverride over;
  bool paired = false; // a screen row: its difference from row 0
};

// One line of the table.
struct SweepLine {
  std::string test;
  std::optional<double> estimate, lower, upper;
  std::string decision;
  std::optional<std::uint64_t> successes;
  std::uint64_t samples = 0;
};

// The tests whose registry rows have error levels to split over the rows
// (--simultaneous), in alphabetical order: "CHB, CS and WALD".
std::string splittableTests();

// Which nodes left a held value (0 for a knock-out screen, 1 for an
// over-expression screen) on each of row 0's first samples, one bit a node,
// within a memory budget. A screen row whose node kept that value through
// row 0's sample i has row 0's run there, draw for draw (a held node makes
// its draws all the same, Simulator.h), and so row 0's outcome: the row
// need not draw it (but under async updating with noise on the node, see
// SweepStudy::prepare). Each sample fills its own slot, so the threads of
// row 0 fill them at once; the chunks are made as the samples reach them.
class WildMarks {
public:
  WildMarks() = default;
  WildMarks(const WildMarks &) = delete;
  WildMarks &operator=(const WildMarks &) = delete;
  ~WildMarks();
  // Room for the marks of up to budgetBytes, for nodes nodes held at held.
  void reset(std::size_t nodes, std::uint8_t held, std::size_t budgetBytes);
  // Records the states of sample i (null past the budget: not recorded).
  std::uint64_t *slot(std::uint64_t i);
  void mark(std::uint64_t *slot, const std::uint8_t *state) const;
  // Whether node j left the held value on sample i (a recorded one).
  bool left(std::uint64_t i, std::size_t j) const;
  // The samples below this are recorded (row 0's, once its run ended).
  std::uint64_t recorded() const { return recorded_; }
  void setRecorded(std::uint64_t n);

private:
  static constexpr std::size_t chunkSamples = 1024;
  std::size_t nodes_ = 0, words_ = 0, chunks_ = 0;
  std::uint8_t held_ = 0;
  std::unique_ptr<std::atomic<std::uint64_t *>[]> chunk_;
  std::uint64_t recorded_ = 0;
};

class SweepStudy {
public:
  // Checks the request before any sample: the seed (collective), the
  // --vary text, the model and every row's run, the tests of every row
  // (their error levels split with simultaneous), the property. False with
  // the error line.
  bool prepare(const SweepRequest &request, const Distribution &d, std::string &error);
  // Runs the rows one after another (collective), handing each row's lines
  // (a screen row's "B - A" line last) to onRow as the row ends. False with
  // the error line (a writer's error, or a stop signal in a row).
  bool run(const Distribution &d,
           const std::function<void(std::size_t row, const std::vector<SweepLine> &)> &onRow,
           std::string &error);

  // Lines for standard error, whether prepare succeeds or not: a screen's
  // node left out (--fix holds it at the other value), the property's
  // horizon past the runs' last step.
  const std::vector<std::string> &warnings() const { return warnings_; }
  const Vary &vary() const { return vary_; }
  const std::vector<SweepRow> &rows() const { return rows_; }
  // Per row: its tests' lines (no difference line), and a screen row's
  // difference reading (empty for the others).
  const std::vector<std::vector<SweepLine>> &results() const { return results_; }
  const std::vector<std::string> &readings() const { return readings_; }
  // Row 0's outcomes the screen rows reuse, and how many of row 0's
  // outcomes the rows drew again (beyond the kept ones): for the tests.
  std::uint64_t keptWild() const { return wild_.size(); }
  std::uint64_t wildRedrawn() const { return wildRedrawn_; }
  // The screen rows' samples that were row 0's run (WildMarks), not drawn.
  std::uint64_t reused() const { return reused_; }
  std::uint64_t seed() const { return seed_; }
  std::uint64_t totalSamples() const { return totalSamples_; }
  bool anyUndecided() const { return anyUndecided_; }

private:
  SweepRequest request_;
  Vary vary_;
  std::vector<SweepRow> rows_;
  ReadModel read_;
  std::size_t nodeIndex_ = 0;
  std::optional<engine::Program> program0_;
  std::optional<bltl::Monitor> monitor_;
  std::vector<TestLine> lines_;
  std::uint64_t seed_ = 0;
  unsigned threads_ = 1;
  double diffCoverage_ = 0.95;
  std::vector<std::vector<SweepLine>> results_;
  std::vector<std::string> readings_;
  std::vector<std::string> warnings_;
  // Row 0's outcomes of samples 0, 1, ...: drawn once, read by every screen
  // row (and extended by a row that runs longer, up to maxWild_).
  std::vector<bool> wild_;
  WildMarks marks_;
  std::vector<bool> reusable_; // per node: its rows may take row 0's runs
  std::uint64_t reused_ = 0;   // screen samples taken from row 0 unsampled
  std::uint64_t totalSamples_ = 0;
  bool anyUndecided_ = false;
  std::uint64_t wildRedrawn_ = 0;
};

} // namespace smc::cli

#endif
