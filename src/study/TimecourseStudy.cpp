// The time-course study (see TimecourseStudy.h). The samples are runs
// 0 .. N-1 of the checking generator (FastRandom::forSample of the seed
// and the index), drawn by the engine's OrderedSampler; each thread adds
// its runs' states into a table of its own, and the tables are summed at
// the end. The counts are sums over the same set of runs, so the result is
// the same for any number of threads. Under smc_mpi (Distribution.h) the
// runs are spread over the processes by the MPI sampler and every
// process's tables are summed onto process 0.
#include "TimecourseStudy.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include "FastRandom.h"
#include "Names.h"
#include "Nearest.h"
#include "OrderedSampler.h"
#include "Resources.h"
#include "Result.h"
#include "Run.h"
#include "Simulator.h"
#include "Status.h"

namespace smc::cli {

using namespace smc::engine;

namespace {

// The most cells (rows times steps) of one run: each sampling thread keeps
// a count per cell.
constexpr std::uint64_t maxCells = 1u << 20;

std::string quoted(const std::string &s) { return "'" + s + "'"; }

// " (did you mean 'X'?)" for the nearest known name, else nothing.
std::string nearest(const std::string &name, const std::vector<std::string> &names) {
  const std::string found = nearestName(name, names);
  return found.empty() ? "" : " (did you mean " + quoted(found) + "?)";
}

bool validName(const std::string &s) {
  if (s.empty() || !bltl::isNameStart(s[0]))
    return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return bltl::isNameChar(c); });
}

bool chooseRows(const TimecourseRequest &o, const std::vector<std::string> &all,
                TimecourseRows &rows, std::string &error) {
  if (o.nodes.empty()) {
    for (std::size_t i = 0; i < all.size(); ++i)
      rows.nodes.push_back(static_cast<std::uint32_t>(i));
  } else {
    for (const std::string &n : o.nodes) {
      auto it = std::find(all.begin(), all.end(), n);
      if (it == all.end()) {
        error = "--nodes: unknown node " + quoted(n) + nearest(n, all);
        return false;
      }
      const auto index = static_cast<std::uint32_t>(it - all.begin());
      if (std::find(rows.nodes.begin(), rows.nodes.end(), index) != rows.nodes.end()) {
        error = "--nodes: node " + quoted(n) + " is given twice";
        return false;
      }
      rows.nodes.push_back(index);
    }
  }
  for (std::uint32_t i : rows.nodes)
    rows.names.push_back(all[i]);
  for (const std::string &text : o.observe) {
    const std::size_t eq = text.find('=');
    const std::string name = text.substr(0, eq == std::string::npos ? 0 : eq);
    // "A==B" has no name: its first '=' begins the operator.
    if (eq == std::string::npos || !validName(name) ||
        (eq + 1 < text.size() && text[eq + 1] == '=')) {
      error = "--observe " + quoted(text) +
              ": expected NAME=FORMULA, NAME a name of letters, digits and _";
      return false;
    }
    if (std::find(rows.names.begin(), rows.names.end(), name) != rows.names.end() ||
        std::find(all.begin(), all.end(), name) != all.end()) {
      error = "--observe " + quoted(text) + ": the name " + quoted(name) +
              " is already a node or an observed formula";
      return false;
    }
    std::string why;
    std::optional<StateFormula> f = StateFormula::parse(text.substr(eq + 1), all, why);
    if (!f) {
      error = "--observe " + quoted(text) + ": " + why;
      return false;
    }
    rows.names.push_back(name);
    rows.formulas.push_back(std::move(*f));
  }
  return true;
}

} // namespace

std::uint64_t hoeffdingSamples(double cells, double delta, double alpha) {
  const long double n =
      std::ceil(std::log(2.0L * cells / alpha) / (2.0L * delta * static_cast<long double>(delta)));
  if (!(n < 9.2e18L))
    return 0;
  return static_cast<std::uint64_t>(n);
}

double hoeffdingHalfWidth(double cells, std::uint64_t n, double alpha) {
  return std::sqrt(std::log(2.0 * cells / alpha) / (2.0 * static_cast<double>(n)));
}

bool TimecourseStudy::prepare(const TimecourseRequest &o, std::string &error) {
  request_ = o;
  if (!(o.delta > 0 && o.delta < 0.5)) {
    error = "--delta " + formatNumber(o.delta) + ": expected a number above 0 and below 0.5";
    return false;
  }
  if (!(o.confidence > 0 && o.confidence < 1)) {
    error =
        "--confidence " + formatNumber(o.confidence) + ": expected a number above 0 and below 1";
    return false;
  }
  if (!loadRun(o.model, model_, error))
    return false;
  program_.emplace(model_.network, model_.settings);
  if (!chooseRows(o, program_->names(), rows_, error))
    return false;
  const std::size_t width = rows_.names.size();
  const std::uint64_t steps = program_->steps();
  if (width == 0) {
    error = "the model has no nodes and no formula is observed: nothing to estimate";
    return false;
  }
  if (steps >= maxCells || (steps + 1) * width > maxCells) {
    error = std::to_string(width) + " rows over steps 0.." + std::to_string(steps) +
            " are more than " + std::to_string(maxCells) +
            " cells: choose fewer nodes (--nodes) or a shorter horizon (--steps)";
    return false;
  }
  cells_ = static_cast<double>((steps + 1) * width);
  return true;
}

bool TimecourseStudy::plan(std::string &error) {
  needed_ = hoeffdingSamples(cells_, request_.delta, alpha());
  if (needed_ == 0 || needed_ > maxSeed) {
    error = "the bound needs more than 2^63-1 samples: choose a larger --delta or a smaller "
            "--confidence";
    return false;
  }
  // Each sampling thread keeps a count per cell, and the sums take two
  // tables more (the counts and the probabilities): checked before any is
  // allocated.
  const std::uint64_t threads = resolveThreads(request_.threads);
  const std::uint64_t table = static_cast<std::uint64_t>(cells_) * sizeof(std::uint64_t);
  const std::uint64_t memory = usableMemory();
  const std::uint64_t tables = memory / table;
  if (threads + 2 > tables) {
    const std::uint64_t most = tables > 2 ? tables - 2 : 0;
    error = "--threads " + std::to_string(threads) + ": a count of each of the " +
            std::to_string(static_cast<std::uint64_t>(cells_)) +
            " cells on each thread and two tables of them for the sums: " +
            memoryText(static_cast<double>(threads + 2) * static_cast<double>(table)) +
            " in all, more than the " + memoryText(static_cast<double>(memory)) +
            " this process may use (at most " + std::to_string(most) +
            " threads for these cells; --nodes or --steps give fewer cells)";
    return false;
  }
  return true;
}

TimecourseResult TimecourseStudy::run(const Distribution &d) const {
  TimecourseResult result;
  const std::uint64_t samples =
      request_.maxSamples ? std::min(needed_, *request_.maxSamples) : needed_;
  const std::uint64_t seed = resolveSeed(request_.seed, d);
  result.seed = seed;
  result.samples = samples;
  const Program &program = *program_;
  const TimecourseRows &rows = rows_;
  const std::size_t width = rows.names.size();
  // Sampling: each thread's runs add into its own table.
  installSignals();
  std::mutex tablesLock;
  std::vector<std::shared_ptr<std::vector<std::uint64_t>>> tables;
  const std::size_t cellCount = static_cast<std::size_t>(cells_);
  SampleFactory factory = [&]() -> SampleFunction {
    auto table = std::make_shared<std::vector<std::uint64_t>>(cellCount);
    {
      std::lock_guard<std::mutex> lock(tablesLock);
      tables.push_back(table);
    }
    auto sim = std::make_shared<Simulator>(program);
    auto scratch = std::make_shared<std::vector<double>>();
    return [&, table, sim, scratch](std::uint64_t i) {
      FastRandom rng = FastRandom::forSample(seed, i);
      std::uint64_t *counts = table->data();
      sim->run(rng, [&](std::uint64_t t, const std::uint8_t *state) {
        std::uint64_t *row = counts + t * width;
        std::size_t k = 0;
        for (std::uint32_t n : rows.nodes)
          row[k++] += state[n] ? 1 : 0;
        for (const StateFormula &f : rows.formulas)
          row[k++] += f.holds(t, state, *scratch) ? 1 : 0;
        return (t & 4095u) != 4095u || !interrupted.load(std::memory_order_relaxed);
      });
      return true;
    };
  };
  std::uint64_t delivered = 0;
  Consumer consumer = [&](std::uint64_t, const std::uint8_t *, std::size_t count) {
    delivered += count;
    return true;
  };
  SamplerConfig config;
  config.threads = resolveThreads(request_.threads);
  config.maxSamples = samples;
  config.cancel = &interrupted;
  config.adaptive = true;
  config.block = 1u << 12;
  const SamplerResult ran = d.run(config, factory, consumer);
  // The primary process counted the samples delivered: its end of the run
  // is every process's.
  int ranStatus = ran.cancelled || interrupted.load() || (d.primary && delivered != samples)
                      ? statusError
                      : statusDecided;
  d.shareStatus(ranStatus);
  if (ranStatus != statusDecided) {
    result.interrupted = true;
    result.delivered = delivered;
    return result;
  }

  // The threads' tables, then the processes' (whole counts, so the sum
  // is the same in any order).
  std::vector<std::uint64_t> counts(cellCount, 0);
  for (const auto &table : tables)
    for (std::size_t c = 0; c < cellCount; ++c)
      counts[c] += (*table)[c];
  d.sumCounts(counts);
  if (!d.primary)
    return result;
  std::vector<double> &p = result.p;
  p.assign(cellCount, 0);
  for (std::size_t c = 0; c < cellCount; ++c)
    p[c] = static_cast<double>(counts[c]) / static_cast<double>(samples);

  return result;
}

} // namespace smc::cli
