// Split: the SPLIT tests of `smc check`: the property read as a bounded
// reachability (F<=b φ, F[a,b] φ or φ U<=b ψ over state formulas), the
// importance function of its target (or of --score), and the repetitions of
// the engine's splitting algorithm fed to the two-stage rule in index order.
//
// The default importance of a state is the closeness of the target formula
// ψ, defined on its operator tree with ! pushed to the atoms (De Morgan):
// an atom (a node, a comparison, a constant) counts 1 where it holds and 0
// where it does not; ψ1 & ψ2 counts the sum of its parts; ψ1 | ψ2 the larger
// of them; ψ1 -> ψ2 is !ψ1 | ψ2. For a conjunction of literals it is the
// number of literals that hold. A state where ψ holds scores +∞. --score
// EXPR replaces it by an arithmetic expression of the property language over
// the nodes (and `time`), higher closer.
#ifndef SMC_SPLIT_H
#define SMC_SPLIT_H

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Formula.h"
#include "Program.h"
#include "ResultWriter.h"
#include "SplitRule.h"
#include "Splitting.h"
#include "StateFormula.h"

namespace smc::cli {

// The SPLIT form of a property: a target ψ reached at a step in
// [from, until] with the guard φ (U only) holding at every step before.
struct SplitTarget {
  bltl::Formula formula; // the property, names bound to time and the nodes
  int target = -1, guard = -1;
  std::uint64_t from = 0, until = 0;
  std::optional<bltl::Formula> score; // --score
};

// The one line that refuses any other form.
extern const char *const splitForms;

// Reads the property (its text, as parsed from source) and the --score
// expression over the nodes; false with the error line. steps: the runs'
// last step, where `until` stops at the latest.
bool buildSplitTarget(const std::string &propertyText, const std::vector<std::string> &nodes,
                      const std::optional<std::string> &score, std::uint64_t steps,
                      SplitTarget &target, std::string &error);

// The default number of particles N (--particles), the cap on repetitions
// without --max-samples, and the particles k killed per iteration at the
// least: a tenth of N, at least 1 (10 of the default 100).
constexpr std::uint32_t splitParticles = 100;
constexpr std::uint32_t splitMostParticles = 100000; // growth from the default (SplitRule)
constexpr std::uint64_t splitDefaultCap = 10000;
constexpr std::uint32_t splitKilled(std::uint32_t particles) {
  return particles / 10 ? particles / 10 : 1;
}

// The judge of states for the engine: target, guard and importance.
class TargetJudge : public engine::StateJudge {
public:
  explicit TargetJudge(const SplitTarget &target)
      : t_(target), values_(target.formula),
        score_(target.score ? *target.score : bltl::Formula{}) {}
  engine::Look look(std::uint64_t t, const std::uint8_t *state) override;

private:
  const SplitTarget &t_;
  StateValues values_, score_;
  std::vector<double> pos_, neg_;
};

// Runs one SPLIT test: repetitions in batches through map, in index order,
// until the rule ends. ordinal: the test's place among the run's SPLIT
// tests (its streams' tag); particles: N, which grows (SplitRule) up to
// splitMostParticles where grow is set. False when cancelled.
bool runSplit(const SplitLine &line, const SplitTarget &target, const engine::Program &program,
              std::uint64_t seed, std::uint64_t ordinal, std::uint64_t cap, std::uint32_t particles,
              bool grow, const engine::RepetitionMap &map, const std::atomic<bool> *cancel,
              SplitResult &result);

} // namespace smc::cli

#endif
