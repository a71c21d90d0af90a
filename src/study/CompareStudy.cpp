// The compare study (see CompareStudy.h): both models and the property
// checked before the first sample, the paired outcomes fed to the
// confidence sequence in index order, and the comparison. Under smc_mpi
// (Distribution.h) the pairs are drawn by every process and fed on
// process 0.
#include "CompareStudy.h"

#include <algorithm>
#include <chrono>
#include <cstring>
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

// The shared conditions without the nodes that B's own name, then B's own.
std::vector<Condition> over(const std::vector<Condition> &shared,
                            const std::vector<Condition> &own) {
  std::vector<Condition> out;
  for (const Condition &c : shared)
    if (std::none_of(own.begin(), own.end(), [&](const Condition &d) { return d.node == c.node; }))
      out.push_back(c);
  out.insert(out.end(), own.begin(), own.end());
  return out;
}

// B's own conditions checked alone on B's model, so that an error names
// their options (--init-b, --fix-b) rather than the shared ones.
bool ownConditions(const ReadModel &model, const std::string &path, const CompareRequest &o,
                   std::string &error) {
  if (o.initB.empty() && o.fixB.empty())
    return true;
  ModelOptions own = o.model;
  own.path = path;
  own.init = o.initB;
  own.fix = o.fixB;
  ModelRun scratch;
  if (runOf(model, own, scratch, error))
    return true;
  for (const char *option : {"--init ", "--fix "})
    if (error.rfind(option, 0) == 0) {
      const std::size_t n = std::strlen(option) - 1;
      error = error.substr(0, n) + "-b" + error.substr(n);
      break;
    }
  return false;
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

  // Both models under the same overrides and conditions, and B's own
  // conditions over them; without a file of its own, B is A's file, read
  // once. A front end that holds each model apart gives B whole.
  const std::string &pathB =
      o.modelB ? o.modelB->path : (o.pathB.empty() ? o.model.path : o.pathB);
  ReadModel readA, readB;
  ModelRun a, b;
  if (!readModelOnce(o.model.path, readA, error) || !runOf(readA, o.model, a, error))
    return false;
  const bool ownFile = o.modelB || !o.pathB.empty();
  if (ownFile && !readModelOnce(pathB, readB, error))
    return false;
  const ReadModel &modelB = ownFile ? readB : readA;
  ModelOptions optionsB = o.model;
  if (o.modelB) {
    optionsB = *o.modelB;
  } else {
    if (!ownConditions(modelB, pathB, o, error))
      return false;
    optionsB.path = pathB;
    optionsB.init = over(o.model.init, o.initB);
    optionsB.fix = over(o.model.fix, o.fixB);
  }
  if (!runOf(modelB, optionsB, b, error))
    return false;
  error = nodeDifference(o.model.path, a.network, pathB, b.network);
  if (!error.empty())
    return false;
  const Program programA(a.network, a.settings), programB(b.network, b.settings);
  PropertySource source;
  std::optional<bltl::Monitor> monitorA, monitorB;
  std::int64_t horizon = 0;
  if (!readPropertySource(o.property, o.expression, source, error) ||
      !buildMonitor(source, programA.names(), monitorA, error, &horizon) ||
      !buildMonitor(source, programB.names(), monitorB, error))
    return false;
  // Past the runs' last step the finite-trace rule decides (F false, G
  // true), which is seldom what the property meant: said as smc check says
  // it, once for both models where their horizons agree.
  const std::uint64_t stepsA = a.settings.steps, stepsB = b.settings.steps;
  auto past = [&](std::uint64_t steps, const std::string &which) {
    if (o.warn && static_cast<std::uint64_t>(horizon) > steps)
      o.warn("the property looks up to step " + std::to_string(horizon) + ", past " + which +
             " last step " + std::to_string(steps) + "; it is judged on steps 0 to " +
             std::to_string(steps) + " only");
  };
  if (stepsA == stepsB) {
    past(stepsA, "the runs'");
  } else {
    past(stepsA, "model A's");
    past(stepsB, "model B's");
  }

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
  result.fieldsB = runFields(pathB, b);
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
