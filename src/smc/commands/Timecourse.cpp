// `smc timecourse` (see Timecourse.h). The samples are runs 0 .. N-1 of the
// checking generator (FastRandom::forSample of the seed and the index),
// drawn by the engine's OrderedSampler; each thread adds its runs' states
// into a table of its own, and the tables are summed at the end. The counts
// are sums over the same set of runs, so the output is the same for any
// number of threads. Under smc_mpi (Distribution.h) the runs are spread
// over the processes by the MPI sampler and every process's tables are
// summed onto process 0, which writes the outputs.
#include "Timecourse.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>

#include "CommandLine.h"
#include "FastRandom.h"
#include "Names.h"
#include "Nearest.h"
#include "Options.h"
#include "OrderedSampler.h"
#include "OutputFile.h"
#include "Outputs.h"
#include "Plot.h"
#include "Program.h"
#include "Result.h"
#include "Run.h"
#include "Simulator.h"
#include "StateFormula.h"
#include "Status.h"
#include "TableWriter.h"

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

// The rows of the table: the chosen nodes, then the observed formulas.
struct Rows {
  std::vector<std::string> names;
  std::vector<std::uint32_t> nodes;   // node index of each node row
  std::vector<StateFormula> formulas; // one per observed row
};

bool chooseRows(const TimecourseOptions &o, const std::vector<std::string> &all, Rows &rows,
                std::string &error) {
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

// An output that would replace the model (or the other output).
std::optional<std::string> replacesInput(const TimecourseOptions &o) {
  const Outputs outputs{o.output, o.svg};
  std::vector<InputFile> inputs;
  std::string error;
  if (anyExists(outputs) && !appendModelInputs(o.model.path, inputs, error))
    return error;
  const std::optional<Clash> clash = findClash(outputs, inputs, ClashOrder::OutputsFirst);
  if (!clash)
    return std::nullopt;
  if (clash->sameOutput)
    return "the table and the drawing are the same file " + quoted(*o.svg);
  return std::string(clash->output == 0 ? "cannot write table " : "cannot write drawing ") +
         quoted(*outputs[clash->output]) + ": it is the model " +
         quoted(static_cast<const std::string &>(inputs[*clash->input].path));
}

// The chart: one curve per row over the steps with its band. Up to ten
// rows share one plot with a legend; more are drawn as small multiples,
// one plot per row titled with its name, six to a line.
std::string drawChart(const std::string &title, const std::vector<std::string> &names,
                      std::uint64_t steps, const std::vector<double> &p, double delta,
                      const std::string &bandText) {
  const std::size_t rows = names.size();
  std::vector<double> xs(steps + 1);
  for (std::uint64_t t = 0; t <= steps; ++t)
    xs[t] = static_cast<double>(t);
  auto curve = [&](std::size_t r, std::vector<double> &y, std::vector<double> &lo,
                   std::vector<double> &hi) {
    y.resize(steps + 1);
    lo.resize(steps + 1);
    hi.resize(steps + 1);
    for (std::uint64_t t = 0; t <= steps; ++t) {
      y[t] = p[t * rows + r];
      lo[t] = std::max(0.0, y[t] - delta);
      hi[t] = std::min(1.0, y[t] + delta);
    }
  };
  const double xmax = std::max<double>(1, static_cast<double>(steps));
  std::vector<double> y, lo, hi;
  if (rows <= 10) {
    double labelWidth = plot::textWidth(bandText);
    for (const std::string &n : names)
      labelWidth = std::max(labelWidth, plot::textWidth(n));
    plot::Frame f;
    f.x = 64;
    f.y = 48;
    f.width = 560;
    f.height = 320;
    f.xhi = xmax;
    const double width = f.x + f.width + 24 + 24 + labelWidth + 16;
    plot::Document doc(width, f.y + f.height + 52);
    doc.text(f.x, 24, title, "start", 13, "class=\"title\"");
    plot::axes(doc, f, {"step", "probability", true, true, 8, 5});
    std::vector<plot::LegendEntry> entries;
    for (std::size_t r = 0; r < rows; ++r) {
      curve(r, y, lo, hi);
      doc.begin("series", names[r]);
      plot::band(doc, f, xs, lo, hi, plot::color(r));
      plot::series(doc, f, xs, y, plot::color(r));
      doc.end();
      entries.push_back({names[r], plot::color(r)});
    }
    entries.push_back({bandText, "#444444", true});
    plot::legend(doc, f.x + f.width + 24, f.y + 8, entries);
    return doc.finish();
  }
  const std::size_t columns = 6;
  const std::size_t lines = (rows + columns - 1) / columns;
  const double cellW = 168, cellH = 104, left = 64, top = 64;
  plot::Document doc(left + columns * cellW + 16, top + lines * cellH + 40);
  doc.text(left, 24, title, "start", 13, "class=\"title\"");
  plot::legend(doc, left, 44, {{"probability", "#1f77b4"}}, 16);
  plot::legend(doc, left + 140, 44, {{bandText, "#1f77b4", true}}, 16);
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t col = r % columns, line = r / columns;
    plot::Frame f;
    f.x = left + static_cast<double>(col) * cellW;
    f.y = top + static_cast<double>(line) * cellH + 18;
    f.width = cellW - 24;
    f.height = cellH - 48;
    f.xhi = xmax;
    curve(r, y, lo, hi);
    doc.begin("series", names[r]);
    doc.text(f.x, f.y - 5, names[r], "start", 11, "class=\"panel-title\"");
    plot::axes(doc, f, {"", "", true, col == 0, 3, 2});
    plot::band(doc, f, xs, lo, hi, plot::color(0));
    plot::series(doc, f, xs, y, plot::color(0), 1.2);
    doc.end();
  }
  const double bottom = top + static_cast<double>(lines) * cellH + 16;
  doc.text(left + columns * cellW / 2, bottom, "step", "middle", 11, "class=\"axis-label\"");
  const double yx = 18, yy = top + static_cast<double>(lines) * cellH / 2;
  doc.text(yx, yy, "probability", "middle", 11,
           "class=\"axis-label\" transform=\"rotate(-90 " + plot::coord(yx) + " " +
               plot::coord(yy) + ")\"");
  return doc.finish();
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

CLI::App *addTimecourseCommand(CLI::App &app, TimecourseOptions &o) {
  CLI::App *c = app.add_subcommand(
      "timecourse",
      "Estimate the probability that each node is on at every step of a run, every cell "
      "within --delta at once (Hoeffding's bound with a union bound)");
  addModelArgument(*c, o.model);
  c->add_option("--delta", o.delta, "half-width D of every interval, above 0 and below 0.5")
      ->required();
  c->add_option("--confidence", o.confidence,
                "probability C, above 0 and below 1, that every cell lies within D at once")
      ->required();
  c->add_option("--nodes", o.nodes, "the nodes to show, by name (default: every node)")
      ->delimiter(',')
      ->type_name("A,B,...");
  c->add_option("--observe", o.observe,
                "an extra row NAME: the probability that a state formula of the property "
                "language holds ('Phenotype=Apoptosis & !Proliferation') (repeatable)")
      ->type_name("NAME=FORMULA")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  c->add_option_function<std::string>(
       "-o,--output", [&o](const std::string &v) { o.output = v; },
       "write the table to FILE (default: standard output)")
      ->type_name("FILE");
  c->add_option_function<std::string>(
       "--svg", [&o](const std::string &v) { o.svg = v; },
       "also draw the curves with their bands as SVG into FILE")
      ->type_name("FILE");
  c->add_flag("--json", o.json, "write JSON Lines (default: CSV)");
  addSeedOption(*c, o.seed,
                "seed of the run (default: a fresh seed, given in the summary)");
  addThreadsOption(*c, o.threads);
  addMaxSamplesOption(*c, o.maxSamples,
                      "stop after N samples even if the bound needs more; the coverage is then not promised "
       "(exit status 3) (default: no limit)");
  addOverrides(*c, o.model, "horizon: steps 0..H");
  return c;
}

int timecourse(const TimecourseOptions &o, const Distribution &d) {
  // Every process checks the inputs alike; the primary one says what failed.
  if (!(o.delta > 0 && o.delta < 0.5))
    return d.fail("--delta " + formatNumber(o.delta) + ": expected a number above 0 and below 0.5");
  if (!(o.confidence > 0 && o.confidence < 1))
    return d.fail("--confidence " + formatNumber(o.confidence) +
                  ": expected a number above 0 and below 1");
  ModelRun model;
  std::string error;
  if (!loadRun(o.model, model, error))
    return d.fail(error);
  Program program(model.network, model.settings);
  Rows rows;
  if (!chooseRows(o, program.names(), rows, error))
    return d.fail(error);
  const std::size_t width = rows.names.size();
  const std::uint64_t steps = program.steps();
  if (width == 0)
    return d.fail("the model has no nodes and no formula is observed: nothing to estimate");
  if (steps >= maxCells || (steps + 1) * width > maxCells)
    return d.fail(std::to_string(width) + " rows over steps 0.." + std::to_string(steps) +
                  " are more than " + std::to_string(maxCells) +
                  " cells: choose fewer nodes (--nodes) or a shorter horizon (--steps)");
  if (std::optional<std::string> refused = replacesInput(o))
    return d.fail(*refused);

  const double cells = static_cast<double>((steps + 1) * width);
  const double alpha = 1 - o.confidence;
  const std::uint64_t needed = hoeffdingSamples(cells, o.delta, alpha);
  if (needed == 0 || needed > maxSeed)
    return d.fail("the bound needs more than 2^63-1 samples: choose a larger --delta or a smaller "
                  "--confidence");
  const std::uint64_t samples = o.maxSamples ? std::min(needed, *o.maxSamples) : needed;
  const std::uint64_t seed = resolveSeed(o.seed, d);

  // The outputs are the primary process's alone; the others go on only
  // when it could open them.
  OutputFile tableFile, svgFile;
  int opened = statusDecided;
  if (o.output && d.primary)
    if (int e = tableFile.open(*o.output))
      opened = d.fail("cannot write table " + quoted(*o.output) + ": " + std::strerror(e));
  if (o.svg && d.primary && opened == statusDecided)
    if (int e = svgFile.open(*o.svg))
      opened = d.fail("cannot write drawing " + quoted(*o.svg) + ": " + std::strerror(e));
  d.shareStatus(opened);
  if (opened != statusDecided)
    return opened;

  // Sampling: each thread's runs add into its own table.
  installSignals();
  std::mutex tablesLock;
  std::vector<std::shared_ptr<std::vector<std::uint64_t>>> tables;
  const std::size_t cellCount = static_cast<std::size_t>(cells);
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
  config.threads = resolveThreads(o.threads);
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
  if (ranStatus != statusDecided)
    return d.fail("interrupted after " + std::to_string(delivered) + " samples");

  // The threads' tables, then the processes' (whole counts, so the sum
  // is the same in any order).
  std::vector<std::uint64_t> counts(cellCount, 0);
  for (const auto &table : tables)
    for (std::size_t c = 0; c < cellCount; ++c)
      counts[c] += (*table)[c];
  d.sumCounts(counts);
  if (!d.primary)
    return statusDecided;
  std::vector<double> p(cellCount, 0);
  for (std::size_t c = 0; c < cellCount; ++c)
    p[c] = static_cast<double>(counts[c]) / static_cast<double>(samples);

  // The table.
  const TableWriter table(o.json ? TableFormat::JsonLines : TableFormat::Csv);
  std::string out = o.json ? "" : table.header(TimecourseRecord{}) + "\n";
  for (std::uint64_t t = 0; t <= steps; ++t)
    for (std::size_t r = 0; r < width; ++r) {
      const double v = p[t * width + r];
      out += table.line(TimecourseRecord{t, rows.names[r], v, std::max(0.0, v - o.delta),
                                         std::min(1.0, v + o.delta)}) +
             "\n";
    }
  const std::string band = "±" + formatNumber(o.delta) + ", all cells at once with probability " +
                           formatNumber(o.confidence);
  if (o.output)
    tableFile.write(out);
  else
    std::cout << out << std::flush;
  if (o.svg) {
    std::string name = o.model.path;
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos)
      name = name.substr(slash + 1);
    svgFile.write(drawChart("Time course of " + name + ": " + std::to_string(samples) +
                                " runs, seed " + std::to_string(seed),
                            rows.names, steps, p, o.delta, band));
  }
  if (std::optional<OutputFailure> failed = commitAll({&tableFile, &svgFile}))
    return failed->index == 0 ? d.fail("cannot write table " + quoted(*o.output) + ": " +
                                       std::strerror(failed->error))
                              : d.fail("cannot write drawing " + quoted(*o.svg) + ": " +
                                       std::strerror(failed->error));

  const std::string method = "Hoeffding's two-sided bound with a union bound over the " +
                             std::to_string(cellCount) + " cells (" + std::to_string(width) +
                             " rows, steps 0.." + std::to_string(steps) + ")";
  std::string summary =
      "smc: " + std::to_string(samples) + " samples, seed " + std::to_string(seed) + "; " + method;
  int status = statusDecided;
  if (samples < needed) {
    summary += ": stopped by --max-samples before the " + std::to_string(needed) +
               " samples the bound needs, so the coverage promise does not hold (all cells at "
               "once within ±" +
               formatNumber(hoeffdingHalfWidth(cells, samples, alpha)) + " with probability " +
               formatNumber(o.confidence) + ")";
    status = statusUndecided;
  } else {
    summary += ": every cell within ±" + formatNumber(o.delta) +
               " of its probability, all at once, with probability at least " +
               formatNumber(o.confidence);
  }
  std::fprintf(stderr, "%s\n", summary.c_str());
  std::fflush(stderr);
  return status;
}

} // namespace smc::cli
