// `smc timecourse` (see Timecourse.h), the front end of the time-course
// study (TimecourseStudy.h): the options, the outputs checked against the
// inputs and opened, the study run, and its table, chart and summary
// written. Under smc_mpi (Distribution.h) process 0 writes the outputs.
#include "Timecourse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "CommandLine.h"
#include "Commands.h"
#include "Options.h"
#include "OutputFile.h"
#include "Outputs.h"
#include "Plot.h"
#include "Result.h"
#include "Run.h"
#include "Status.h"
#include "TableWriter.h"

namespace smc::cli {

using namespace smc::engine;

namespace {

std::string quoted(const std::string &s) { return "'" + s + "'"; }

// An output that would replace the model (or the other output).
std::optional<std::string> replacesInput(const TimecourseOptions &o) {
  // The table goes first and the drawing second; the messages below read clash->output by this
  // order, 0 for the table and anything else for the drawing.
  const Outputs outputs{o.output, o.svg};
  std::vector<InputFile> inputs;
  std::string error;
  // The model's files are gathered only when this test passes. Otherwise inputs stays empty, but
  // findClash still runs, so a table and a drawing sent to the same file are refused either way.
  if (anyExists(outputs)) {
    if (!appendModelInputs(o.request.model.path, inputs, error))
      return error;
    if (o.request.model.initFile)
      inputs.push_back({*o.request.model.initFile, "start file"});
  }
  const std::optional<Clash> clash = findClash(outputs, inputs, ClashOrder::OutputsFirst);
  if (!clash)
    return std::nullopt;
  // This case must come before the message below, which dereferences clash->input to name the file
  // that would be replaced.
  if (clash->sameOutput)
    return "the table and the drawing are the same file " + quoted(*o.svg);
  return std::string(clash->output == 0 ? "cannot write table " : "cannot write drawing ") +
         quoted(*outputs[clash->output]) + ": it is the " +
         (inputs[*clash->input].role == "start file" ? "start file " : "model ") +
         quoted(static_cast<const std::string &>(inputs[*clash->input].path));

}

// The chart: one curve per row over the steps with its band. Up to ten
// rows share one plot with a legend, each curve with its own colour and dash
// pattern (a curve lying exactly under another shows through the gaps), the
// bands' legend in a shade of its own; more are drawn as small multiples, one
// plot per row titled with its name, six to a line.
constexpr const char *yTitle = "P(node on)";
// Returns the whole SVG text. p holds the steps one after another, each with one value per name,
// so it needs (steps + 1) * names.size() entries; half is the one half-width shared by every cell.
std::string drawChart(const std::string &title, const std::vector<std::string> &names,
                      std::uint64_t steps, const std::vector<double> &p, double half,
                      const std::string &bandText) {
  const std::size_t rows = names.size();
  std::vector<double> xs(steps + 1);
  for (std::uint64_t t = 0; t <= steps; ++t)
    xs[t] = static_cast<double>(t);
  // Fills the caller's three vectors for row r. They are resized and overwritten on each call, so
  // one set of buffers serves all the rows in turn.
  auto curve = [&](std::size_t r, std::vector<double> &y, std::vector<double> &lo,
                   std::vector<double> &hi) {
    y.resize(steps + 1);
    lo.resize(steps + 1);
    hi.resize(steps + 1);
    for (std::uint64_t t = 0; t <= steps; ++t) {
      // Stepping by rows follows one row through time: with 3 rows, row 1 at step 2 is p[2 * 3 +
      // 1], entry 7.
      y[t] = p[t * rows + r];
      // The band is cut to [0, 1], as a probability cannot leave it: y = 0.02 with half = 0.05
      // gives 0 to 0.07, not -0.03 to 0.07.
      lo[t] = std::max(0.0, y[t] - half);
      hi[t] = std::min(1.0, y[t] + half);
    }
  };
  // A run of 0 steps has the single point x = 0; an upper end of at least 1 keeps the axis from
  // having no length.
  const double xmax = std::max<double>(1, static_cast<double>(steps));
  std::vector<double> y, lo, hi;
  if (rows <= 10) {
    // The legend stands to the right of the plot, so the page must be wide enough for its longest
    // label, be it a row's name or the band's text.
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
    const plot::AxisLabels labels{"step", yTitle, true, true, 8, 5};
    plot::Document doc(width, f.y + f.height + plot::axesBelow(labels) + 12);
    doc.text(f.x, 24, title, "start", 13, "class=\"title\"");
    plot::axes(doc, f, labels);
    std::vector<plot::LegendEntry> entries;
    for (std::size_t r = 0; r < rows; ++r) {
      curve(r, y, lo, hi);
      doc.begin("series", names[r]);
      // The band goes in before its curve, since SVG paints later elements over earlier ones and
      // the shade would otherwise cover the line.
      plot::band(doc, f, xs, lo, hi, plot::color(r));
      plot::series(doc, f, xs, y, plot::color(r), 1.5, plot::dash(r));
      doc.end();
      // The same index r picks colour and dash here and for the curve above; change them together
      // or the legend no longer matches the plot.
      entries.push_back({names[r], plot::color(r), false, plot::dash(r)});
    }
    // One entry explains every band, since all rows share the same half-width.
    entries.push_back({bandText, plot::bandShade, true});
    plot::legend(doc, f.x + f.width + 24, f.y + 8, entries);
    return doc.finish();
  }
  const std::size_t columns = 6;
  // Division rounded up, so a last line that is only partly filled still gets its height: 12 rows
  // take 2 lines, 13 take 3.
  const std::size_t lines = (rows + columns - 1) / columns;
  const double cellW = 168, cellH = 104, left = 64, top = 64;
  plot::Document doc(left + columns * cellW + 16, top + lines * cellH + 40);
  doc.text(left, 24, title, "start", 13, "class=\"title\"");
  plot::legend(doc, left, 44, {{yTitle, plot::color(0)}}, 16);
  plot::legend(doc, left + 140, 44, {{bandText, plot::bandShade, true}}, 16);
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t col = r % columns, line = r / columns;
    plot::Frame f;
    f.x = left + static_cast<double>(col) * cellW;
    // The 18 units above the plot hold the panel's title, written 5 units above the frame.
    f.y = top + static_cast<double>(line) * cellH + 18;
    f.width = cellW - 24;
    f.height = cellH - 48;
    f.xhi = xmax;
    curve(r, y, lo, hi);
    doc.begin("series", names[r]);
    doc.text(f.x, f.y - 5, names[r], "start", 11, "class=\"panel-title\"");
    // The axis titles are empty here because "step" and the y title are written once for the whole
    // grid after the loop.
    plot::axes(doc, f, {"", "", true, col == 0, 3, 2});
    // Each panel holds a single row named by its title, so all use colour 0, the one shown in the
    // legend above the grid.
    plot::band(doc, f, xs, lo, hi, plot::color(0));
    plot::series(doc, f, xs, y, plot::color(0), 1.2);
    doc.end();
  }
  const double bottom = top + static_cast<double>(lines) * cellH + 16;
  doc.text(left + columns * cellW / 2, bottom, "step", "middle", 11, "class=\"axis-label\"");
  const double yx = 18, yy = top + static_cast<double>(lines) * cellH / 2;
  // The rotation turns about the text's own anchor point; without that centre SVG would turn it
  // about the origin and move it away from the left margin.
  doc.text(yx, yy, yTitle, "middle", 11,
           "class=\"axis-label\" transform=\"rotate(-90 " + plot::coord(yx) + " " +
               plot::coord(yy) + ")\"");
  return doc.finish();
}

} // namespace

// The option callbacks keep a reference to o and fill it when the command line is parsed, so o
// must outlive the parsing.
CLI::App *addTimecourseCommand(CLI::App &app, TimecourseOptions &o) {
  CLI::App *c = app.add_subcommand(
      "timecourse",
      "Estimate the probability that each node is on at every step of a run, every cell "
      "within --delta at once (Hoeffding's bound with a union bound)");
  addModelArgument(*c, o.request.model);
  addProbabilityOption(
      *c, "--delta", [&o](double v) { o.request.delta = v; },
      "half-width D of every interval, above 0 and below 0.5", true, "FLOAT", 0.5, "0.5")
      ->required();
  addProbabilityOption(
      *c, "--confidence", [&o](double v) { o.request.confidence = v; },
      "probability C, above 0 and below 1, that every cell lies within D at once", true, "FLOAT")
      ->required();
  c->add_option("--nodes", o.request.nodes, "the nodes to show, by name (default: every node)")
      ->delimiter(',')
      ->type_name("A,B,...");
  // No delimiter is set, unlike --nodes, so a comma inside a formula does not split it; TakeAll
  // keeps the value of each repetition.
  c->add_option("--observe", o.request.observe,
                "an extra row NAME: the probability that a state formula of the property "
                "language holds ('Phenotype=Apoptosis & !Proliferation') (repeatable)")
      ->type_name("NAME=FORMULA")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  // The callback leaves the optional empty when the option is not given, which is how timecourse()
  // knows to write the table to standard output.
  c->add_option_function<std::string>(
       "-o,--output", [&o](const std::string &v) { o.output = v; },
       "write the table to FILE (default: standard output)")
      ->type_name("FILE");
  c->add_option_function<std::string>(
       "--svg", [&o](const std::string &v) { o.svg = v; },
       "also draw the curves with their bands as SVG into FILE")
      ->type_name("FILE");
  c->add_flag("--json", o.json, "write JSON Lines (default: CSV)");
  addSeedOption(*c, o.request.seed,
                "seed of the run (default: a fresh seed, given in the summary)");
  addThreadsOption(*c, o.request.threads);
  addMaxSamplesOption(
      *c, o.request.maxSamples,
      "stop after N samples even if the bound needs more; the bands then hold the wider "
      "half-width that N samples give (exit status 3) (default: no limit)");
  addOverrides(*c, o.request.model, "horizon: steps 0..H");
  return c;
}

// The order matters: the request is prepared, the outputs are compared with the inputs, the sample
// plan is made and the files are opened, all before sampling starts. A bad request or an output
// that cannot be opened thus fails before the long part of the work.
int timecourse(const TimecourseOptions &o, const Distribution &d) {
  // Every process checks the inputs alike; the primary one says what failed.
  TimecourseStudy study;
  std::string error;
  if (!study.prepare(o.request, error))
    return d.fail(error);
  if (std::optional<std::string> refused = replacesInput(o))
    return d.fail(*refused);
  if (!study.plan(error))
    return d.fail(error);

  // The outputs are the primary process's alone; the others go on only
  // when it could open them.
  OutputFile tableFile, svgFile;
  int opened = statusDecided;
  if (o.output && d.primary)
    if (int e = tableFile.open(*o.output))
      opened = d.fail("cannot write table " + quoted(*o.output) + ": " + std::strerror(e));
  // Skipped once the table has failed to open, so that only one error is reported.
  if (o.svg && d.primary && opened == statusDecided)
    if (int e = svgFile.open(*o.svg))
      opened = d.fail("cannot write drawing " + quoted(*o.svg) + ": " + std::strerror(e));
  // Stands outside the tests for d.primary because each process takes part: the primary gives its
  // status and the others leave with it.
  d.shareStatus(opened);
  if (opened != statusDecided)
    return opened;

  installSignals();
  const TimecourseResult result = study.run(d);
  // An interrupted run returns before any table or drawing is written, rather than presenting
  // partial estimates as a result.
  if (result.interrupted)
    return d.fail("interrupted after " + std::to_string(result.delivered) + " samples");
  if (!d.primary)
    return statusDecided;
  const TimecourseRows &rows = study.rows();
  const std::size_t width = rows.names.size();
  const std::uint64_t steps = study.steps(), samples = result.samples, seed = result.seed;
  const std::uint64_t needed = study.needed();
  const double cells = study.cells(), alpha = study.alpha();
  const std::size_t cellCount = static_cast<std::size_t>(cells);
  const std::vector<double> &p = result.p;
  const double delta = o.request.delta, confidence = o.request.confidence;
  // A run cut short by --max-samples writes the bands its samples hold:
  // the same bound solved for the half-width at the samples drawn (a
  // half-width of 1 or more bounds no probability: the bands are [0, 1]).
  const bool capped = samples < needed;
  const double reached = capped ? hoeffdingHalfWidth(cells, samples, alpha) : delta;
  // reached itself stays uncut because the texts below test it against 1. With reached = 1.3, half
  // is 1, each band comes out as [0, 1], and the texts say so instead of printing ±1.3.
  const double half = std::min(reached, 1.0);

  // The table.
  const TableWriter table(o.json ? TableFormat::JsonLines : TableFormat::Csv);
  // Only CSV has a header line; in JSON Lines each line is a record of its own.
  std::string out = o.json ? "" : table.header(TimecourseRecord{}) + "\n";
  // Lines are grouped by step, then by row: 3 rows over steps 0..10 give 33 lines, the first three
  // for step 0.
  for (std::uint64_t t = 0; t <= steps; ++t)
    for (std::size_t r = 0; r < width; ++r) {
      const double v = p[t * width + r];
      // The estimate is written as it is; only the ends of the band are cut to [0, 1], just as in
      // the chart.
      out += table.line(TimecourseRecord{t, rows.names[r], v, std::max(0.0, v - half),
                                         std::min(1.0, v + half)}) +
             "\n";
    }
  const std::string band = (reached < 1 ? "±" + formatNumber(reached) : std::string("[0, 1]")) +
                           ", all cells at once with probability " + formatNumber(confidence);
  if (o.output)
    tableFile.write(out);
  else
    std::cout << out << std::flush;
  if (o.svg) {
    // The title shows only what follows the last slash: models/cell.txt becomes cell.txt, and a
    // path without a slash is kept whole.
    std::string name = o.request.model.path;
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos)
      name = name.substr(slash + 1);
    svgFile.write(drawChart("Time course of " + name + ": P(node on) at every step, Hoeffding " +
                                "bound over " + std::to_string(samples) + " runs, seed " +
                                std::to_string(seed),
                            rows.names, steps, p, half, band));
  }
  // Failures of both files are collected here, after both have been written. The index follows the
  // order of this list, so the table must stay first for the message to name the right file.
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
  if (capped) {
    summary += ": stopped by --max-samples before the " + std::to_string(needed) +
               " samples that ±" + formatNumber(delta) + " needs; " +
               (reached < 1 ? "the bands written hold every cell within ±" + formatNumber(reached) +
                                  ", all at once, with probability " + formatNumber(confidence)
                            : "too few samples to bound any cell at probability " +
                                  formatNumber(confidence) + " (the bands written are [0, 1])");
    // The outputs are complete even so; this status tells a script that the requested half-width
    // was not reached.
    status = statusUndecided;
  } else {
    summary += ": every cell within ±" + formatNumber(delta) +
               " of its probability, all at once, with probability at least " +
               formatNumber(confidence);
  }
  // The summary goes to standard error, so a table sent to standard output can be piped on
  // unmixed. It comes after the commit and is not printed when an output failed.
  std::fprintf(stderr, "%s\n", summary.c_str());
  std::fflush(stderr);
  return status;
}

} // namespace smc::cli

// Its row of the command table (Commands.h).
namespace smc::cli {
namespace {
const CommandRegistration timecourseRow{
    {50, 60, "timecourse the probability that each node is on at each step",
     [] { return tableRow("timecourse", addTimecourseCommand, timecourse, true); }}};
} // namespace
} // namespace smc::cli
