// `smc sweep` (see Sweep.h), the front end of the sweep study
// (SweepStudy.h): the options, the outputs checked against the inputs and
// opened, the table written as each row ends, the picture of the rows, and
// the summary. Under smc_mpi process 0 writes the outputs.
#include "Sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <numeric>
#include <optional>

#include <CLI/CLI.hpp>

#include "BnReader.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Options.h"
#include "OutputFile.h"
#include "Outputs.h"
#include "Plot.h"
#include "Run.h"
#include "Status.h"
#include "TableWriter.h"

namespace smc::cli {

using namespace smc::engine;

namespace {

// Where the picture draws an estimator's line: at the observed fraction
// successes/samples (CS's estimate is its interval's midpoint, which for 0
// successes in 149 samples reads 0.02), on the line's estimate otherwise;
// none for a row the estimator left undecided.
std::optional<double> dotOf(const SweepLine &l) {
  if (!l.estimate)
    return std::nullopt;
  if (l.successes && l.samples > 0)
    return static_cast<double>(*l.successes) / static_cast<double>(l.samples);
  return l.estimate;
}

// The picture of a sweep: every estimator's observed fraction over the rows
// (dotOf) with its interval as a bar, and every hypothesis test's decision per row as a mark
// in a strip above the chart ("+" accept, "-" reject, "?" undecided); a
// screen's difference readings (`readings`, one per row, empty for row 0)
// are one more strip ("↑" raises, "↓" lowers, with decide "=" within,
// "?" undecided). The x
// axis is the values (log10 of them, ticks at the decades, for a log-spaced
// range), or for a screen the rows as categories, the unmodified model
// first and the others by the first estimator's fraction (the effect),
// lowest first. The title names the model, the property and the tests; a
// screen draws the unmodified model's fraction (`reference`) as a line.
struct SweepPicture {
  std::string title, xTitle, yTitle;
  std::optional<double> reference;
};
std::string sweepSvg(const Vary &vary, const std::vector<SweepRow> &rows,
                     const std::vector<std::vector<SweepLine>> &table,
                     const std::vector<std::string> &readings, const SweepPicture &picture,
                     bool decide) {
  const bool screen = vary.kind == Vary::Kind::Knockout || vary.kind == Vary::Kind::Overexpress;
  const std::size_t k = rows.size();
  // The tests in order (row 0's lines, without a difference line).
  std::vector<std::string> tests;
  std::vector<bool> estimator;
  for (const SweepLine &l : table[0]) {
    tests.push_back(l.test);
    estimator.push_back(false);
  }
  // A test is drawn as an estimator when any row has an estimate for it
  // (an estimator undecided on every row shows only its "?" marks).
  for (std::size_t t = 0; t < tests.size(); ++t) {
    bool any = false;
    for (const auto &lines : table)
      any = any || (t < lines.size() && lines[t].estimate);
    estimator[t] = any;
  }
  std::vector<std::size_t> order(k);
  std::iota(order.begin(), order.end(), 0);
  std::size_t first = tests.size();
  for (std::size_t t = 0; t < tests.size() && first == tests.size(); ++t)
    if (estimator[t])
      first = t;
  if (screen && first < tests.size())
    std::stable_sort(order.begin() + 1, order.end(), [&](std::size_t a, std::size_t b) {
      return dotOf(table[a][first]).value_or(2) < dotOf(table[b][first]).value_or(2);
    });
  std::vector<double> xs(k);
  for (std::size_t i = 0; i < k; ++i)
    xs[i] = screen           ? static_cast<double>(i)
            : vary.logSpaced ? std::log10(*rows[order[i]].number)
                             : *rows[order[i]].number;
  double xlo = *std::min_element(xs.begin(), xs.end()),
         xhi = *std::max_element(xs.begin(), xs.end());
  if (screen || xhi == xlo) {
    xlo -= screen ? 0.5 : 1;
    xhi += screen ? 0.5 : 1;
  }
  std::size_t hypotheses = 0;
  for (bool e : estimator)
    hypotheses += !e;
  const bool differences = std::any_of(readings.begin(), readings.end(),
                                       [](const std::string &r) { return !r.empty(); });
  const char *const readingKey = decide ? "B - A: ↑ raises, ↓ lowers, = within, ? undecided"
                                        : "B - A: ↑ raises, ↓ lowers, ? undecided";
  const std::size_t strips = hypotheses + (differences ? 1 : 0);
  double labelWidth = plot::textWidth("+ accept, - reject, ? undecided");
  if (differences)
    labelWidth = std::max(labelWidth, plot::textWidth(readingKey));
  for (const std::string &t : tests)
    labelWidth = std::max(labelWidth, plot::textWidth(t));
  double catWidth = 0;
  if (screen)
    for (const SweepRow &r : rows)
      catWidth = std::max(catWidth, plot::textWidth(r.value));
  plot::Frame f;
  f.x = 64;
  f.y = 40 + 16 * static_cast<double>(strips);
  f.width = std::max(320.0, std::min(900.0, 28.0 * static_cast<double>(k)));
  f.height = 260;
  f.xlo = xlo;
  f.xhi = xhi;
  plot::AxisLabels labels{
      screen ? "" : picture.xTitle, picture.yTitle, !screen && !vary.logSpaced, true, 6, 5};
  labels.xLog = vary.logSpaced;
  const double bottom = screen ? catWidth * 0.75 + 40 : plot::axesBelow(labels) + 12;
  plot::Document doc(
      std::max(f.x + f.width + 40 + labelWidth + 30, f.x + plot::textWidth(picture.title, 13) + 16),
      f.y + f.height + bottom);
  doc.text(f.x, 20, picture.title, "start", 13, "class=\"title\"");
  plot::axes(doc, f, labels);
  if (picture.reference)
    plot::reference(doc, f, *picture.reference, "unmodified model");
  if (screen) {
    doc.begin("categories");
    for (std::size_t i = 0; i < k; ++i) {
      const double x = f.px(xs[i]), y = f.y + f.height + 12;
      doc.text(x, y, rows[order[i]].value, "end", 11,
               "transform=\"rotate(-45 " + plot::coord(x) + " " + plot::coord(y) + ")\"");
    }
    doc.end();
  }
  std::vector<plot::LegendEntry> entries;
  std::size_t strip = 0;
  for (std::size_t t = 0; t < tests.size(); ++t) {
    const char *c = plot::color(t);
    entries.push_back({tests[t], c});
    if (estimator[t]) {
      doc.begin("estimates", tests[t]);
      std::vector<double> px, py;
      for (std::size_t i = 0; i < k; ++i) {
        const SweepLine &l = table[order[i]][t];
        const std::optional<double> dot = dotOf(l);
        if (!dot)
          continue;
        if (l.lower && l.upper)
          doc.line(f.px(xs[i]), f.py(*l.lower), f.px(xs[i]), f.py(*l.upper), c, 2);
        doc.circle(f.px(xs[i]), f.py(*dot), 3, c);
        px.push_back(xs[i]);
        py.push_back(*dot);
      }
      if (!screen && px.size() > 1)
        plot::series(doc, f, px, py, c, 1);
      doc.end();
    } else {
      const double y = 34 + 16 * static_cast<double>(strip++);
      doc.begin("decisions", tests[t]);
      for (std::size_t i = 0; i < k; ++i) {
        const std::string &d = table[order[i]][t].decision;
        doc.text(f.px(xs[i]), y,
                 d == "accept"   ? "+"
                 : d == "reject" ? "-"
                                 : "?",
                 "middle", 12, "fill=\"" + std::string(c) + "\" class=\"" + d + "\"");
      }
      doc.end();
    }
  }
  if (differences) {
    const double y = 34 + 16 * static_cast<double>(strip);
    doc.begin("differences", "B - A");
    for (std::size_t i = 0; i < k; ++i) {
      const std::string &r = readings[order[i]];
      if (r.empty())
        continue;
      doc.text(f.px(xs[i]), y,
               r == "raises"   ? "↑"
               : r == "lowers" ? "↓"
               : r == "within" ? "="
                               : "?",
               "middle", 12, "class=\"" + r + "\"");
    }
    doc.end();
  }
  if (hypotheses > 0)
    entries.push_back({"+ accept, - reject, ? undecided", "#000000"});
  if (differences)
    entries.push_back({readingKey, "#000000"});
  plot::legend(doc, f.x + f.width + 24, f.y + 8, entries);
  return doc.finish();
}

std::string baseName(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The words of the picture: "MODEL: P(PROPERTY) over VARIED, TESTS", the y
// axis the probability of the property, and for a screen the unmodified
// model's (row 0's) estimate by the first test that gives one.
SweepPicture pictureOf(const SweepRequest &request, const SweepStudy &study,
                       const std::string &varied) {
  SweepPicture p;
  // The property's text without its comment lines, on one line; its file's
  // name when that text cannot be read back.
  std::string property;
  PropertySource source;
  std::string ignored;
  if (readPropertySource(request.property, request.expression, source, ignored)) {
    std::size_t start = 0;
    while (start < source.text.size()) {
      std::size_t end = source.text.find('\n', start);
      if (end == std::string::npos)
        end = source.text.size();
      std::string line = source.text.substr(start, end - start);
      start = end + 1;
      const std::size_t first = line.find_first_not_of(" \t\r");
      if (first == std::string::npos || line[first] == '#')
        continue;
      const std::size_t last = line.find_last_not_of(" \t\r");
      property += (property.empty() ? "" : " ") + line.substr(first, last - first + 1);
    }
  }
  if (property.empty())
    property = baseName(request.property.value_or("-e"));
  std::string tests;
  for (const SweepLine &l : study.results()[0])
    tests += (tests.empty() ? "" : ", ") + l.test;
  p.title = baseName(request.model.path) + ": P(" + property + ") over " + varied + ", " + tests;
  p.xTitle = varied;
  std::size_t cut = std::min<std::size_t>(property.size(), 37);
  while (cut > 0 && cut < property.size() && (property[cut] & 0xC0) == 0x80)
    --cut; // not inside a UTF-8 character
  p.yTitle = "P(" + (property.size() <= 40 ? property : property.substr(0, cut) + "...") + ")";
  const Vary::Kind kind = study.vary().kind;
  if (kind == Vary::Kind::Knockout || kind == Vary::Kind::Overexpress)
    for (const SweepLine &l : study.results()[0])
      if (l.estimate) {
        p.reference = dotOf(l); // where row 0's dot stands
        break;
      }
  return p;
}

} // namespace

CLI::App *addSweepCommand(CLI::App &app, SweepOptions &o) {
  CLI::App *c = app.add_subcommand(
      "sweep", "Estimate or test the probability of a BLTL property over a range of noise rates "
               "or horizons, or over single knock-outs or over-expressions, every row on the same "
               "samples");
  auto text = [c](const std::string &name, std::optional<std::string> &into,
                  const std::string &help) {
    return c->add_option_function<std::string>(
        name, [&into](const std::string &v) { into = v; }, help);
  };
  addModelArgument(*c, o.request.model);
  addPropertyArguments(*c, o.request.property, o.request.expression);
  addTestArguments(*c, o.request.tests,
                   "a test, as a line of a test file, run on every row (repeatable)");
  c->add_option("--vary", o.request.vary,
                "PARAMETER=VALUES: noise, 'noise NODE' or steps over a list 0,0.01,0.05 or "
                "START:STOP:COUNT[:log]; knockout or overexpress over node names or '*' (every "
                "node), after the unmodified model's row '-'")
      ->required();
  text("-o,--output", o.output, "write the table to FILE (default: standard output)")
      ->type_name("FILE");
  text("--svg", o.svg,
       "draw the estimates with their intervals and the decisions over the rows into FILE (SVG)")
      ->type_name("FILE");
  c->add_flag("--json", o.json, "write JSON Lines (default: CSV)");
  c->add_flag("--simultaneous", o.request.simultaneous,
              "split the error levels over the rows (Bonferroni), so that all rows hold at once "
              "(" +
                  splittableTests() + " only)");
  addProbabilityOption(
      *c, "--diff-confidence", [&o](double p) { o.request.differenceConfidence = p; },
      "the coverage of each knock-out row's interval for its difference from row 0 (default: "
      "0.95)",
      true, "NUMBER");
  addProbabilityOption(
      *c, "--diff-delta", [&o](double p) { o.request.diffDelta = p; },
      "with --decide, the difference from row 0 that counts as none", true, "NUMBER");
  c->add_flag("--decide", o.request.decide,
              "sample each knock-out or over-expression row on until its difference from row 0 "
              "(anytime-valid, as compare's) lies above 0 (raises), below 0 (lowers) or inside "
              "[-D, D] (within, D of --diff-delta), and its tests have decided");
  addSamplingOptions(*c, o.request,
                     "seed of the sweep, the same for every row (default: a fresh seed, given "
                     "on standard error)",
                     "stop each row after N samples; its undecided tests are marked so (exit "
                     "status 3) (default: no limit)");
  addOverrides(*c, o.request.model, "horizon: runs of steps 0..H");
  return c;
}

int sweep(const SweepOptions &o, const Distribution &d) {
  // Every process checks the inputs alike; the primary one says what failed.
  SweepStudy study;
  std::string error;
  const bool ready = study.prepare(o.request, d, error);
  for (const std::string &warning : study.warnings())
    if (d.primary) {
      std::fprintf(stderr, "smc: warning: %s\n", warning.c_str());
      std::fflush(stderr);
    }
  if (!ready)
    return d.fail(error);
  const Vary &vary = study.vary();
  const std::vector<SweepRow> &rows = study.rows();
  const std::size_t k = rows.size();

  OutputFile file, svgFile;
  // No output replaces an input: the model (and a model it names with
  // @model), the property file, a test file; nor the other output.
  const Outputs outputs{o.output, o.svg};
  std::vector<InputFile> inputs;
  if (anyExists(outputs)) {
    if (!appendModelInputs(o.request.model.path, inputs, error))
      return d.fail(error);
    if (o.request.model.initFile)
      inputs.push_back({*o.request.model.initFile, "start file"});
    if (o.request.property)
      inputs.push_back({*o.request.property, "property file"});
    for (const TestSource &source : o.request.tests)
      if (source.file)
        inputs.push_back({source.text, "test file"});
  }
  if (const std::optional<Clash> clash = findClash(outputs, inputs, ClashOrder::InputsFirst)) {
    if (clash->sameOutput)
      return d.fail("-o and --svg name the same file");
    return d.fail(*outputs[clash->output] + ": the " + (clash->output == 0 ? "table" : "picture") +
                  " would replace the " + inputs[*clash->input].role);
  }
  // The outputs are the primary process's alone; the others go on only
  // when it could open them.
  int opened = statusDecided;
  if (o.svg && d.primary) {
    if (const int e = svgFile.open(*o.svg))
      opened = d.fail(*o.svg + ": cannot write the picture: " + std::strerror(e));
  }
  if (o.output && d.primary && opened == statusDecided) {
    if (const int e = file.open(*o.output))
      opened = d.fail(*o.output + ": cannot write the table: " + std::strerror(e));
  }
  d.shareStatus(opened);
  if (opened != statusDecided)
    return opened;
  auto emit = [&](const std::string &text) {
    if (!d.primary)
      return;
    if (o.output)
      file.write(text + "\n");
    else
      std::cout << text << std::endl;
  };
  const TableWriter table(o.json ? TableFormat::JsonLines : TableFormat::Csv);
  if (!o.json)
    emit(table.header(SweepRecord{}));

  installSignals();
  auto onRow = [&](std::size_t row, const std::vector<SweepLine> &out) {
    for (const SweepLine &l : out) {
      SweepRecord record;
      if (rows[row].number && vary.kind == Vary::Kind::Steps)
        record.value = Cell::of(static_cast<std::uint64_t>(*rows[row].number));
      else if (rows[row].number)
        record.value = Cell::of(*rows[row].number);
      else if (row != 0) // row 0 of a screen, the unmodified model, has none
        record.value = Cell::of(rows[row].value);
      record.shownValue = rows[row].value;
      record.test = l.test;
      record.estimate = l.estimate;
      record.lower = l.lower;
      record.upper = l.upper;
      record.decision = l.decision;
      record.successes = l.successes;
      record.samples = l.samples;
      emit(table.line(record));
    }
  };
  if (!study.run(d, onRow, error))
    return d.fail(error);
  const bool anyUndecided = study.anyUndecided();
  const std::uint64_t totalSamples = study.totalSamples(), seed = study.seed();
  if (!d.primary)
    return anyUndecided ? statusUndecided : statusDecided;
  if (o.svg) {
    static const char *const titles[] = {"noise", "noise of ", "steps", "knock-out",
                                         "over-expression"};
    std::string title = titles[static_cast<int>(vary.kind)];
    if (vary.kind == Vary::Kind::NodeNoise)
      title += vary.node;
    svgFile.write(sweepSvg(vary, rows, study.results(), study.readings(),
                           pictureOf(o.request, study, title), o.request.decide));
  }
  if (std::optional<OutputFailure> failed = commitAll({&file, &svgFile})) {
    const std::string &path = failed->index == 0 ? *o.output : *o.svg;
    return d.fail(path + ": cannot write the " + (failed->index == 0 ? "table" : "picture") + ": " +
                  std::strerror(failed->error));
  }
  std::fprintf(stderr, "smc: sweep of %zu rows, %llu samples, seed %llu, coverage %s%s\n", k,
               static_cast<unsigned long long>(totalSamples), static_cast<unsigned long long>(seed),
               o.request.simultaneous
                   ? "simultaneous over the rows (Bonferroni: each row's error level "
                     "divided by "
                   : "per row",
               o.request.simultaneous ? (std::to_string(k) + ")").c_str() : "");
  std::fflush(stderr);
  return anyUndecided ? statusUndecided : statusDecided;
}

} // namespace smc::cli

// Its row of the command table (Commands.h).
namespace smc::cli {
namespace {
const CommandRegistration sweepRow{
    {70, 70, "sweep checks a property over noise rates, horizons or knock-outs",
     [] { return tableRow("sweep", addSweepCommand, sweep, true); }}};
} // namespace
} // namespace smc::cli
