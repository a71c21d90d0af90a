// The compare study (see CompareStudy.h): both models and the property
// checked before the first sample, the paired outcomes fed to the
// confidence sequence in index order, and the comparison. Under smc_mpi
// (Distribution.h) the pairs are drawn by every process and fed on
// process 0.
#include "CompareStudy.h"

#include <chrono>
#include <memory>
#include <set>

#include "BernsteinSequence.h"
#include "Run.h"
#include "RunFields.h"
#include "Sample.h"
#include "Status.h"

namespace smc::cli {

using namespace smc::engine;

namespace {

// Empty when both models have the same node names (in any order), else the
// line naming the first name of A missing from B, or else of B from A.
std::string nodeDifference(const std::string &pathA, const Network &a, const std::string &pathB,
                           const Network &b) {
  std::set<std::string> inA, inB;
  for (const auto &n : a.nodes)
    inA.insert(n.name);
  for (const auto &n : b.nodes)
    inB.insert(n.name);
  for (const auto &n : a.nodes)
    if (!inB.count(n.name))
      return "the models have different nodes: '" + n.name + "' is in " + pathA + " but not in " +
             pathB;
  for (const auto &n : b.nodes)
    if (!inA.count(n.name))
      return "the models have different nodes: '" + n.name + "' is in " + pathB + " but not in " +
             pathA;
  return "";
}

} // namespace

ComparisonEnd decideDifference(double lower, double upper, double delta) {
  if (lower > 0)
    return ComparisonEnd::Raises;
  if (upper < 0)
    return ComparisonEnd::Lowers;
  if (lower >= -delta && upper <= delta)
    return ComparisonEnd::Within;
  return ComparisonEnd::Undecided;
}

bool compareModels(const CompareRequest &o, const Distribution &d, CompareResult &result,
                   std::string &error) {
  const std::uint64_t seed = resolveSeed(o.seed, d);
  const unsigned threads = resolveThreads(o.threads);

  // Both models under the same overrides.
  ModelOptions optionsB = o.model;
  optionsB.path = o.pathB;
  ModelRun a, b;
  if (!loadRun(o.model, a, error) || !loadRun(optionsB, b, error))
    return false;
  error = nodeDifference(o.model.path, a.network, o.pathB, b.network);
  if (!error.empty())
    return false;
  const Program programA(a.network, a.settings), programB(b.network, b.settings);
  PropertySource source;
  std::optional<bltl::Monitor> monitorA, monitorB;
  if (!readPropertySource(o.property, o.expression, source, error) ||
      !buildMonitor(source, programA.names(), monitorA, error) ||
      !buildMonitor(source, programB.names(), monitorB, error))
    return false;

  // The stop signals end the run from here on (Run.h).
  installSignals();
  DifferenceSequence sequence(o.confidence);
  ComparisonEnd end = ComparisonEnd::Undecided;
  const double delta = o.delta;
  auto ended = [&]() {
    const double lo = sequence.lower(), hi = sequence.upper();
    if (o.decide)
      return decideDifference(lo, hi, delta);
    return hi - lo <= 2 * delta ? ComparisonEnd::Narrow : ComparisonEnd::Undecided;
  };

  const double cpuStart = cpuSeconds();
  const auto wallStart = std::chrono::steady_clock::now();
  SampleFactory factory = [&]() -> SampleFunction {
    auto sampleA = std::make_shared<PropertySample>(programA, *monitorA, seed, &interrupted);
    auto sampleB = std::make_shared<PropertySample>(programB, *monitorB, seed, &interrupted);
    return [sampleA, sampleB](std::uint64_t i) {
      return static_cast<std::uint8_t>((*sampleA)(i) | ((*sampleB)(i) << 1));
    };
  };
  Consumer consumer = [&](std::uint64_t, const std::uint8_t *outcomes, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      sequence.add(outcomes[k] & 1u, outcomes[k] & 2u);
      end = ended();
      if (end != ComparisonEnd::Undecided)
        return false;
    }
    return true;
  };
  const SamplerConfig config = samplingConfig(threads, o.maxSamples);
  const SamplerResult ran = d.run(config, factory, consumer);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const bool decided = end != ComparisonEnd::Undecided;
  int exitStatus = ran.cancelled || (interrupted.load() && !decided) ? statusError
                   : decided                                         ? statusDecided
                                                                     : statusUndecided;
  result.cpuSeconds = d.conclude(cpuSeconds() - cpuStart, exitStatus);
  result.status = exitStatus;
  result.wallSeconds = wall;
  result.seed = seed;
  result.threads = threads;
  result.fieldsA = runFields(o.model.path, a);
  result.fieldsB = runFields(o.pathB, b);
  Comparison &c = result.comparison;
  c.samples = sequence.samples();
  c.successesA = sequence.successesA();
  c.successesB = sequence.successesB();
  const double n = static_cast<double>(c.samples);
  c.estimateA = c.samples ? static_cast<double>(c.successesA) / n : 0;
  c.estimateB = c.samples ? static_cast<double>(c.successesB) / n : 0;
  c.estimate = sequence.estimate();
  c.lower = sequence.lower();
  c.upper = sequence.upper();
  c.coverage = o.confidence;
  c.delta = delta;
  c.end = end;

  return true;
}

} // namespace smc::cli
