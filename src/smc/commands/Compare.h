// `smc compare`: the probability of one property on two models with the
// same nodes (typically a network and a mutant of it), and an anytime-valid
// confidence interval for their difference p_B - p_A. Sample i of both
// models runs on the generator of (the run's seed, i), so mutants of one
// network share their random numbers (common random numbers), and the
// pairs of outcomes, independent across i, feed the confidence sequence of
// BernsteinSequence.h in index order: a run's result depends on the seed
// alone, whatever the thread count. It stops once the interval is at most
// 2 delta wide, or with --decide once it excludes 0 or lies inside
// [-delta, delta].
#ifndef SMC_COMPARE_H
#define SMC_COMPARE_H

#include <cstdint>
#include <optional>
#include <string>

#include "CompareStudy.h"
#include "Distribution.h"
#include "Options.h"

namespace CLI {
class App;
}

namespace smc::cli {

using CompareOptions = StudyOptions<CompareRequest>;

// Declares the subcommand `compare` and its options on app.
CLI::App *addCompareCommand(CLI::App &app, CompareOptions &options);

// Runs the command; returns the exit status (Check.h's statuses).
int compare(const CompareOptions &options, const Distribution &distribution);

} // namespace smc::cli

#endif
