// `smc sweep` (see Sweep.h): the --vary text into rows of model options,
// the tests of every row (with --simultaneous, their error levels split
// over the rows by Bonferroni's inequality), one ordered sampling run per
// row on the samples (seed, i), and the CSV or JSON Lines table. Under
// smc_mpi (Distribution.h) the rows still run one after another, each
// row's samples spread over every process by the MPI sampler, so no
// process idles behind another's long row; process 0 writes the table.
#include "Sweep.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <numeric>
#include <sstream>

#include <CLI/CLI.hpp>
#include <gsl/gsl_errno.h>

#include "BernsteinSequence.h"
#include "BnReader.h"
#include "CommandLine.h"
#include "FastRandom.h"
#include "Nearest.h"
#include "Options.h"
#include "OutputFile.h"
#include "Outputs.h"
#include "Plot.h"
#include "Registry.h"
#include "Run.h"
#include "Sample.h"
#include "Status.h"
#include "StatusLine.h"
#include "TableWriter.h"
#include "TestFile.h"
#include "UpdatePass.h"

namespace smc::cli {

using namespace smc::engine;

namespace {

bool parseNumber(const std::string &text, double &out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
    return false;
  char *end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

std::vector<std::string> split(const std::string &text, char sep) {
  std::vector<std::string> out;
  std::string::size_type start = 0;
  while (true) {
    const auto at = text.find(sep, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos)
      return out;
    start = at + 1;
  }
}

std::string trim(const std::string &s) {
  const auto a = s.find_first_not_of(" \t");
  if (a == std::string::npos)
    return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Keeps every decision for the table instead of writing it.
class Collector : public ResultWriter {
public:
  std::string decision(const Result &r) override { return r.error; }
  void undecided(const Result &, unsigned long, unsigned long) override {}
  void interval(const Result &) override {}
  void report(const SessionReport &) override {}
  void noTests() override {}
  void comparison(const Comparison &) override {}
};

// What a row changes of the command line's model options, typed: a noise
// rate, a horizon, one node's noise rate (of Vary::node) or one more fixed
// node (a knock-out or over-expression).
struct Override {
  std::optional<double> noise;
  std::optional<std::uint64_t> steps;
  std::optional<double> nodeNoise;
  std::optional<Condition> fix;
};

// One row of the table: its shown value and its override.
struct Row {
  std::string value;            // "-" for the unmodified model of a screen
  std::optional<double> number; // the value of a numeric sweep
  Override over;
  bool paired = false; // a screen row: its difference from row 0
};

// A row's run: the model read once, under the command line's options and
// the row's override; false with the error line.
bool rowRun(const ReadModel &model, const ModelOptions &options, const Row &row,
            std::size_t nodeIndex, ModelRun &run, std::string &error) {
  ModelOptions o = options;
  if (row.over.noise)
    o.noise = row.over.noise;
  if (row.over.steps)
    o.steps = row.over.steps;
  if (row.over.fix)
    o.fix.push_back(*row.over.fix);
  if (!runOf(model, o, run, error))
    return false;
  if (row.over.nodeNoise)
    run.settings.noise[nodeIndex] = *row.over.nodeNoise;
  return true;
}

// One line of the table.
struct Line {
  std::string test;
  std::optional<double> estimate, lower, upper;
  std::string decision;
  std::optional<std::uint64_t> successes;
  std::uint64_t samples = 0;
};

// The tests whose registry rows have error levels to split, in
// alphabetical order: "CHB, CS and WALD".
std::string splittableTests() {
  std::vector<std::string> names;
  for (const TestRow &row : registry())
    if (!row.errorLevels.empty())
      names.push_back(row.shown);
  std::sort(names.begin(), names.end());
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i)
    out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return out;
}

// With --simultaneous: the test line with each of its error levels (its
// registry row's errorLevels) split over the K rows by Bonferroni's
// inequality. A test without error levels has none to split: false with
// the error line.
bool adjustLine(const std::string &line, std::size_t k, std::string &out, std::string &error) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;)
    words.push_back(w);
  const TestRow *row = findRow(line);
  if (row == nullptr || row->errorLevels.empty()) {
    error = "--simultaneous: '" + line +
            "': " + (words.empty() ? std::string("no test") : words[0]) +
            " has no error level to split over the rows (only " + splittableTests() + ")";
    return false;
  }
  for (const ErrorLevel &level : row->errorLevels) {
    const std::size_t at = level.param + 1; // after the keyword
    double v = 0;
    if (at >= words.size() || !parseNumber(words[at], v))
      continue; // the test's own checks refuse it
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", level.split(v, k));
    words[at] = buffer;
  }
  out.clear();
  for (std::size_t i = 0; i < words.size(); ++i)
    out += (i ? " " : "") + words[i];
  return true;
}

// The reading of a knock-out or over-expression row's difference B - A from
// row 0: its interval (anytime-valid, so read wherever the row stopped)
// lies above 0 (the change raises the probability), below 0 (lowers it), or
// still holds 0 (undecided).
std::string differenceReading(double lower, double upper) {
  return lower > 0 ? "raises" : upper < 0 ? "lowers" : "undecided";
}

// The picture of a sweep: every estimator's estimate over the rows with its
// interval as a bar, and every hypothesis test's decision per row as a mark
// in a strip above the chart ("+" accept, "-" reject, "?" undecided); a
// screen's difference readings (`readings`, one per row, empty for row 0)
// are one more strip ("↑" raises, "↓" lowers, "?" undecided). The x
// axis is the values (log10 of them, ticks at the decades, for a log-spaced
// range), or for a screen the rows as categories, the unmodified model
// first and the others by the first estimator's estimate (the effect),
// lowest first.
std::string sweepSvg(const Vary &vary, const std::vector<Row> &rows,
                     const std::vector<std::vector<Line>> &table,
                     const std::vector<std::string> &readings, const std::string &xTitle) {
  const bool screen = vary.kind == Vary::Kind::Knockout || vary.kind == Vary::Kind::Overexpress;
  const std::size_t k = rows.size();
  // The tests in order (row 0's lines, without a difference line).
  std::vector<std::string> tests;
  std::vector<bool> estimator;
  for (const Line &l : table[0]) {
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
      const auto &ea = table[a][first].estimate, &eb = table[b][first].estimate;
      return ea.value_or(2) < eb.value_or(2);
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
  static const char *const readingKey = "B - A: ↑ raises, ↓ lowers, ? undecided";
  const std::size_t strips = hypotheses + (differences ? 1 : 0);
  double labelWidth = plot::textWidth("+ accept, - reject, ? undecided");
  if (differences)
    labelWidth = std::max(labelWidth, plot::textWidth(readingKey));
  for (const std::string &t : tests)
    labelWidth = std::max(labelWidth, plot::textWidth(t));
  double catWidth = 0;
  if (screen)
    for (const Row &r : rows)
      catWidth = std::max(catWidth, plot::textWidth(r.value));
  plot::Frame f;
  f.x = 64;
  f.y = 40 + 16 * static_cast<double>(strips);
  f.width = std::max(320.0, std::min(900.0, 28.0 * static_cast<double>(k)));
  f.height = 260;
  f.xlo = xlo;
  f.xhi = xhi;
  const double bottom = screen ? catWidth * 0.75 + 40 : 52;
  plot::Document doc(f.x + f.width + 40 + labelWidth + 30, f.y + f.height + bottom);
  doc.text(f.x, 20, "smc sweep: " + xTitle, "start", 13, "class=\"title\"");
  plot::axes(doc, f, {screen ? "" : xTitle, "probability", !screen && !vary.logSpaced, true, 6, 5});
  if (vary.logSpaced) {
    doc.begin("log-ticks");
    for (int d = static_cast<int>(std::ceil(xlo - 1e-9));
         d <= static_cast<int>(std::floor(xhi + 1e-9)); ++d)
      doc.text(f.px(d), f.y + f.height + 16, formatNumber(std::pow(10.0, d)), "middle");
    doc.end();
  }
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
        const Line &l = table[order[i]][t];
        if (!l.estimate)
          continue;
        if (l.lower && l.upper)
          doc.line(f.px(xs[i]), f.py(*l.lower), f.px(xs[i]), f.py(*l.upper), c, 2);
        doc.circle(f.px(xs[i]), f.py(*l.estimate), 3, c);
        px.push_back(xs[i]);
        py.push_back(*l.estimate);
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

} // namespace

bool parseVary(const std::string &text, Vary &v, std::string &error) {
  const auto eq = text.find('=');
  if (eq == std::string::npos) {
    error = "--vary '" + text + "': expected PARAMETER=VALUES";
    return false;
  }
  const std::string param = trim(text.substr(0, eq)), values = trim(text.substr(eq + 1));
  auto bad = [&](const std::string &why) {
    error = "--vary '" + text + "': " + why;
    return false;
  };
  if (param == "noise") {
    v.kind = Vary::Kind::Noise;
  } else if (param.rfind("noise ", 0) == 0 && !trim(param.substr(6)).empty()) {
    v.kind = Vary::Kind::NodeNoise;
    v.node = trim(param.substr(6));
  } else if (param == "steps") {
    v.kind = Vary::Kind::Steps;
  } else if (param == "knockout" || param == "overexpress") {
    v.kind = param == "knockout" ? Vary::Kind::Knockout : Vary::Kind::Overexpress;
    if (values.empty())
      return bad("no node names");
    for (const std::string &n : split(values, ',')) {
      if (trim(n).empty())
        return bad("an empty node name");
      v.names.push_back(trim(n));
    }
    return true;
  } else {
    return bad("unknown parameter '" + param +
               "' (noise, 'noise NODE', steps, knockout or overexpress)");
  }
  const std::vector<std::string> range = split(values, ':');
  if (range.size() == 3 || range.size() == 4) {
    double start = 0, stop = 0, count = 0;
    if (!parseNumber(range[0], start) || !parseNumber(range[1], stop) ||
        !parseNumber(range[2], count) || count < 1 || count != std::floor(count) || count > 10000)
      return bad("expected START:STOP:COUNT[:log] with a whole COUNT from 1 to 10000");
    if (range.size() == 4) {
      if (range[3] != "log")
        return bad("the fourth part of a range can only be 'log'");
      if (start <= 0 || stop <= 0)
        return bad("a log-spaced range needs START and STOP above 0");
      v.logSpaced = true;
    }
    const auto n = static_cast<std::size_t>(count);
    for (std::size_t i = 0; i < n; ++i) {
      const double f = n == 1 ? 0 : static_cast<double>(i) / static_cast<double>(n - 1);
      v.numbers.push_back(v.logSpaced
                              ? std::exp(std::log(start) + f * (std::log(stop) - std::log(start)))
                              : start + f * (stop - start));
    }
    if (n > 1)
      v.numbers.back() = stop;
  } else {
    for (const std::string &w : split(values, ',')) {
      double x = 0;
      if (!parseNumber(trim(w), x))
        return bad("'" + trim(w) + "' is not a number");
      v.numbers.push_back(x);
    }
  }
  for (double &x : v.numbers) {
    if (v.kind == Vary::Kind::Steps) {
      if (x < 0 || x > 1e15)
        return bad("steps must be from 0 to 10^15");
      x = std::round(x);
    } else if (x < 0 || x > 1) {
      return bad("a noise rate must be from 0 to 1");
    }
  }
  return true;
}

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
  addModelArgument(*c, o.model);
  addPropertyArguments(*c, o.property, o.expression);
  addTestArguments(*c, o.tests, "a test, as a line of a test file, run on every row (repeatable)");
  c->add_option("--vary", o.vary,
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
  c->add_flag("--simultaneous", o.simultaneous,
              "split the error levels over the rows (Bonferroni), so that all rows hold at once "
              "(" +
                  splittableTests() + " only)");
  addProbabilityOption(
      *c, "--diff-confidence", [&o](double p) { o.differenceConfidence = p; },
      "the coverage of each knock-out row's interval for its difference from row 0 (default: "
      "0.95)",
      true, "NUMBER");
  addThreadsOption(*c, o.threads);
  addSeedOption(*c, o.seed,
                "seed of the sweep, the same for every row (default: a fresh seed, given on "
                "standard error)");
  addMaxSamplesOption(*c, o.maxSamples,
                      "stop each row after N samples; its undecided tests are marked so (exit "
                      "status 3) (default: no limit)");
  addOverrides(*c, o.model, "horizon: runs of steps 0..H");
  return c;
}

int sweep(const SweepOptions &o, const Distribution &d) {
  // Every process checks the inputs alike; the primary one says what failed.
  gsl_set_error_handler_off();
  const std::uint64_t seed = resolveSeed(o.seed, d);
  const unsigned threads = resolveThreads(o.threads);
  std::string error;
  Vary vary;
  if (!parseVary(o.vary, vary, error))
    return d.fail(error);
  if (o.tests.empty())
    return d.fail("no test: give -t TEST or -f TESTFILE");

  // The unmodified model: its node names, and the base of every row.
  // (A steps sweep gives every row its horizon: the model need not have one.)
  ReadModel read;
  if (!readModelOnce(o.model.path, read, error))
    return d.fail(error);
  ModelRun base;
  ModelOptions baseOptions = o.model;
  if (vary.kind == Vary::Kind::Steps && !vary.numbers.empty())
    baseOptions.steps = static_cast<std::uint64_t>(vary.numbers[0]);
  if (!runOf(read, baseOptions, base, error))
    return d.fail(error);
  std::vector<std::string> names;
  for (const auto &n : base.network.nodes)
    names.push_back(n.name);
  auto knownNode = [&](const std::string &name) {
    if (std::find(names.begin(), names.end(), name) != names.end())
      return true;
    const std::string near = nearestName(name, names);
    error = "--vary: unknown node '" + name + "'" +
            (near.empty() ? std::string() : " (did you mean '" + near + "'?)");
    return false;
  };

  std::vector<Row> rows;
  if (vary.kind == Vary::Kind::Knockout || vary.kind == Vary::Kind::Overexpress) {
    rows.push_back({"-", std::nullopt, {}, false});
    std::vector<std::string> nodes;
    for (const std::string &n : vary.names) {
      if (n == "*") {
        nodes.insert(nodes.end(), names.begin(), names.end());
      } else {
        if (!knownNode(n))
          return d.fail(error);
        nodes.push_back(n);
      }
    }
    for (const std::string &n : nodes) {
      Row r{n, std::nullopt, {}, true};
      r.over.fix = Condition{n, vary.kind == Vary::Kind::Knockout ? engine::Init::False
                                                                  : engine::Init::True};
      rows.push_back(std::move(r));
    }
  } else {
    if (vary.kind == Vary::Kind::NodeNoise && !knownNode(vary.node))
      return d.fail(error);
    for (double x : vary.numbers) {
      Row r{formatNumber(x), x, {}, false};
      if (vary.kind == Vary::Kind::Noise)
        r.over.noise = x;
      else if (vary.kind == Vary::Kind::Steps)
        r.over.steps = static_cast<std::uint64_t>(x);
      else
        r.over.nodeNoise = x;
      rows.push_back(std::move(r));
    }
  }
  const std::size_t k = rows.size();

  // The test lines of every row, split over the rows with --simultaneous.
  std::vector<TestLine> lines;
  for (const TestSource &source : o.tests)
    if (!appendTestLines(source, lines, error))
      return d.fail(error);
  if (lines.empty()) {
    // Only files, and none holds a test: a sweep without a test has no table.
    std::string files;
    for (const TestSource &source : o.tests)
      files += (files.empty() ? "'" : ", '") + source.text + "'";
    return d.fail("no test in " + files);
  }
  for (TestLine &line : lines) {
    std::string adjusted = line.text;
    if (o.simultaneous && !adjustLine(line.text, k, adjusted, error))
      return d.fail(error);
    line.text = adjusted;
  }
  const double diffCoverage = o.simultaneous
                                  ? 1 - (1 - o.differenceConfidence) / static_cast<double>(k)
                                  : o.differenceConfidence;

  // Every row's run checked before any sample, each from the model read
  // once; only row 0's program (the base of a screen's differences) is
  // kept, every other row's is made at its turn. The rows share their
  // nodes, so one monitor serves them all.
  PropertySource source;
  if (!readPropertySource(o.property, o.expression, source, error))
    return d.fail(error);
  const std::size_t nodeIndex =
      vary.kind == Vary::Kind::NodeNoise
          ? static_cast<std::size_t>(std::find(names.begin(), names.end(), vary.node) -
                                     names.begin())
          : 0;
  std::optional<Program> program0;
  std::optional<bltl::Monitor> monitor;
  for (std::size_t row = 0; row < k; ++row) {
    ModelRun run;
    if (!rowRun(read, o.model, rows[row], nodeIndex, run, error))
      return d.fail(error);
    if (row == 0) {
      program0.emplace(run.network, run.settings);
      if (!buildMonitor(source, program0->names(), monitor, error))
        return d.fail(error);
    }
  }
  // The tests are parsed once here, so that a refused line ends the sweep
  // before the first sample.
  auto parseRow = [&](std::vector<std::unique_ptr<Test>> &tests) {
    return buildTests(lines, coinSeeds(seed), tests, error);
  };
  {
    std::vector<std::unique_ptr<Test>> probe;
    if (!parseRow(probe))
      return d.fail(error);
  }

  OutputFile file, svgFile;
  // No output replaces an input: the model (and a model it names with
  // @model), the property file, a test file; nor the other output.
  const Outputs outputs{o.output, o.svg};
  std::vector<InputFile> inputs;
  if (anyExists(outputs)) {
    if (!appendModelInputs(o.model.path, inputs, error))
      return d.fail(error);
    if (o.property)
      inputs.push_back({*o.property, "property file"});
    for (const TestSource &source : o.tests)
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
  bool anyUndecided = false;
  std::vector<std::vector<Line>> results;
  std::vector<std::string> readings; // a screen row's difference reading, per row
  std::uint64_t totalSamples = 0;
  for (std::size_t row = 0; row < k; ++row) {
    std::vector<std::unique_ptr<Test>> owned;
    parseRow(owned);
    std::vector<Test *> tests;
    for (auto &t : owned)
      tests.push_back(t.get());
    Collector collector;
    StatusLine status(false, StatusStyle::Estimate);
    DifferenceSequence difference(diffCoverage);
    const bool paired = rows[row].paired;
    std::uint64_t n = 0, x = 0;
    bool allDecided = false;
    std::string writeError;
    std::optional<Program> rowProgram;
    if (row > 0) {
      ModelRun run;
      rowRun(read, o.model, rows[row], nodeIndex, run, error); // checked above
      rowProgram.emplace(run.network, run.settings);
    }
    const Program &program = row > 0 ? *rowProgram : *program0;
    const Program &first = *program0;
    const bltl::Monitor &property = *monitor;
    SampleFactory factory = [&]() -> SampleFunction {
      auto sample = std::make_shared<PropertySample>(program, property, seed, &interrupted);
      if (!paired)
        return [sample](std::uint64_t i) { return static_cast<std::uint8_t>((*sample)(i)); };
      auto sample0 = std::make_shared<PropertySample>(first, property, seed, &interrupted);
      return [sample, sample0](std::uint64_t i) {
        return static_cast<std::uint8_t>((*sample)(i) | ((*sample0)(i) << 1));
      };
    };
    Consumer consumer = [&](std::uint64_t, const std::uint8_t *outcomes, std::size_t count) {
      for (std::size_t j = 0; j < count; ++j) {
        const bool b = outcomes[j] & 1u;
        ++n;
        x += b;
        if (paired)
          difference.add(outcomes[j] & 2u, b);
        PassOutcome pass = updatePass(tests, n, x, collector, status);
        if (!pass.error.empty()) {
          writeError = pass.error;
          return false;
        }
        if (pass.allDecided) {
          allDecided = true;
          return false;
        }
      }
      return true;
    };
    const SamplerConfig config = samplingConfig(threads, o.maxSamples);
    const SamplerResult ran = d.run(config, factory, consumer);
    // The primary process fed the tests: its end of the row is every
    // process's.
    int rowStatus = !writeError.empty() || ran.cancelled || (interrupted.load() && !allDecided)
                        ? statusError
                        : statusDecided;
    d.shareStatus(rowStatus);
    if (!writeError.empty())
      return d.fail(writeError);
    if (rowStatus != statusDecided)
      return d.fail("interrupted in the row of " + rows[row].value + " after " + std::to_string(n) +
                    " samples");
    totalSamples += n;

    std::vector<Line> out;
    for (Test *t : tests) {
      const Result r = t->result();
      Line l;
      l.test = r.label;
      if (r.verdict == Verdict::Undecided) {
        anyUndecided = true;
        l.decision = "undecided";
        l.successes = x;
        l.samples = n;
      } else {
        l.successes = r.successes;
        l.samples = r.samples;
        if (r.family == Family::Estimation) {
          l.estimate = r.estimate;
          if (r.interval) {
            l.lower = r.interval->lower;
            l.upper = r.interval->upper;
          }
        } else {
          l.decision = r.verdict == Verdict::Accept ? "accept" : "reject";
        }
      }
      out.push_back(l);
    }
    results.push_back(out);
    if (paired) {
      Line l;
      l.test = "B - A";
      l.estimate = difference.estimate();
      l.lower = difference.lower();
      l.upper = difference.upper();
      l.decision = differenceReading(*l.lower, *l.upper);
      l.samples = difference.samples();
      out.push_back(l);
    }
    readings.push_back(paired ? out.back().decision : std::string());
    for (const Line &l : out) {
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
  }
  if (!d.primary)
    return anyUndecided ? statusUndecided : statusDecided;
  if (o.svg) {
    static const char *const titles[] = {"noise", "noise of ", "steps", "knock-out",
                                         "over-expression"};
    std::string title = titles[static_cast<int>(vary.kind)];
    if (vary.kind == Vary::Kind::NodeNoise)
      title += vary.node;
    svgFile.write(sweepSvg(vary, rows, results, readings, title));
  }
  if (std::optional<OutputFailure> failed = commitAll({&file, &svgFile})) {
    const std::string &path = failed->index == 0 ? *o.output : *o.svg;
    return d.fail(path + ": cannot write the " + (failed->index == 0 ? "table" : "picture") + ": " +
                  std::strerror(failed->error));
  }
  std::fprintf(stderr, "smc: sweep of %zu rows, %llu samples, seed %llu, coverage %s%s\n", k,
               static_cast<unsigned long long>(totalSamples), static_cast<unsigned long long>(seed),
               o.simultaneous ? "simultaneous over the rows (Bonferroni: each row's error level "
                                "divided by "
                              : "per row",
               o.simultaneous ? (std::to_string(k) + ")").c_str() : "");
  std::fflush(stderr);
  return anyUndecided ? statusUndecided : statusDecided;
}

} // namespace smc::cli
