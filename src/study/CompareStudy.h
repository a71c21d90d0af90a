// The compare study: the probability that a property holds on two models
// with the same nodes, estimated on common random numbers (sample i of both
// models on the generator of (seed, i)), and their difference p_B - p_A
// with the anytime-valid interval of a paired difference
// (DifferenceSequence); the run stops once the interval is 2 delta wide,
// or with decide once it excludes 0 or lies inside [-delta, delta]. A
// study from a typed request to a result, printing nothing: smc compare
// (and smc_mpi's) is its front end.
#ifndef SMC_COMPARESTUDY_H
#define SMC_COMPARESTUDY_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Distribution.h"
#include "Model.h"
#include "ResultWriter.h"

namespace smc::cli {

struct CompareRequest {
  // Model A's path and the overrides and conditions, which apply to both
  // models.
  ModelOptions model;
  // Model B's file; empty: model A's file (read once), for a B that is A
  // under conditions of its own.
  std::string pathB;
  // Model B's own conditions (--init-b, --fix-b), over the shared ones:
  // where both name a node, B's own apply to B.
  std::vector<Condition> initB, fixB;
  // Model B's own path, overrides and conditions, for a front end that
  // holds each model apart (the Python module); with it, pathB, initB and
  // fixB are not read.
  std::optional<ModelOptions> modelB;
  std::optional<std::string> property, expression;
  double delta = 0, confidence = 0; // both above 0 and below 1
  bool decide = false;
  std::optional<unsigned> threads;
  std::optional<std::uint64_t> seed;
  std::optional<std::uint64_t> maxSamples;
  // Handed each warning once the inputs are checked, before the first
  // sample (a property that looks past a model's last step); may be empty.
  std::function<void(const std::string &)> warn;
};

struct CompareResult {
  int status = 0; // Status.h: decided, undecided (a sample limit), error (interrupted)
  Comparison comparison;
  double cpuSeconds = 0, wallSeconds = 0; // cpu: every process's, added up
  std::uint64_t seed = 0;
  unsigned threads = 1;
  // What was run, for the report, of each model.
  std::vector<ReportField> fieldsA, fieldsB;
};

// The reading of --decide of a difference interval [lower, upper]: Raises
// when it lies above 0, Lowers below 0, Within inside [-delta, delta],
// Undecided otherwise. Sweep's screen rows decide theirs by it too.
ComparisonEnd decideDifference(double lower, double upper, double delta);

// Checks both models and the property (false with the error line before
// any sample), then samples (collective). result.status says how the run
// ended; the comparison is the primary process's.
bool compareModels(const CompareRequest &request, const Distribution &d, CompareResult &result,
                   std::string &error);

} // namespace smc::cli

#endif
