// The sweep study (see SweepStudy.h): the --vary text into rows of typed
// overrides of the model read once, the tests of every row (with
// simultaneous, their error levels split over the rows by Bonferroni's
// inequality), and one ordered sampling run per row on the samples
// (seed, i). Under smc_mpi (Distribution.h) the rows still run one after
// another, each row's samples spread over every process by the MPI
// sampler, so no process idles behind another's long row.
#include "SweepStudy.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <sstream>

#include <gsl/gsl_errno.h>

#include "BernsteinSequence.h"
#include "BnReader.h"
#include "CompareStudy.h"
#include "Nearest.h"
#include "Registry.h"
#include "Result.h"
#include "ResultWriter.h"
#include "Sample.h"
#include "Simulator.h"
#include "Status.h"
#include "StatusLine.h"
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

// A row's run: the model read once, under the command line's options and
// the row's override; false with the error line.
bool rowRun(const ReadModel &model, const ModelOptions &options, const SweepRow &row,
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

// With --decide: compare's reading (decideDifference) of the interval.
std::string decidedReading(ComparisonEnd end) {
  switch (end) {
  case ComparisonEnd::Raises:
    return "raises";
  case ComparisonEnd::Lowers:
    return "lowers";
  case ComparisonEnd::Within:
    return "within";
  case ComparisonEnd::Narrow:
  case ComparisonEnd::Undecided:
    break;
  }
  return "undecided";
}

// Row 0's outcomes kept at most (one bit each: 8 MiB); a row that runs
// longer draws row 0's later samples again.
constexpr std::size_t maxWild = std::size_t{1} << 26;

// The longest block of a row that takes row 0's runs.
constexpr std::uint32_t reuseBlock = 64;

// Row 0's marks at most (WildMarks): 64 MiB.
constexpr std::size_t marksBudget = std::size_t{64} << 20;

} // namespace

WildMarks::~WildMarks() {
  for (std::size_t c = 0; c < chunks_; ++c)
    delete[] chunk_[c].load();
}

void WildMarks::reset(std::size_t nodes, std::uint8_t held, std::size_t budgetBytes) {
  for (std::size_t c = 0; c < chunks_; ++c)
    delete[] chunk_[c].load();
  nodes_ = nodes;
  held_ = held;
  words_ = (nodes + 63) / 64;
  const std::size_t chunkBytes = chunkSamples * std::max<std::size_t>(words_, 1) * 8;
  chunks_ = budgetBytes / chunkBytes;
  chunk_.reset(chunks_ ? new std::atomic<std::uint64_t *>[chunks_] : nullptr);
  for (std::size_t c = 0; c < chunks_; ++c)
    chunk_[c].store(nullptr);
  recorded_ = 0;
}

std::uint64_t *WildMarks::slot(std::uint64_t i) {
  const std::uint64_t c = i / chunkSamples;
  if (c >= chunks_ || words_ == 0)
    return nullptr;
  std::uint64_t *chunk = chunk_[c].load(std::memory_order_acquire);
  if (chunk == nullptr) {
    auto *made = new (std::nothrow) std::uint64_t[chunkSamples * words_]();
    if (made == nullptr)
      return nullptr;
    if (chunk_[c].compare_exchange_strong(chunk, made, std::memory_order_acq_rel))
      chunk = made;
    else
      delete[] made; // another thread's chunk, now in chunk
  }
  std::uint64_t *out = chunk + (i % chunkSamples) * words_;
  std::fill(out, out + words_, 0);
  return out;
}

void WildMarks::mark(std::uint64_t *slot, const std::uint8_t *state) const {
  for (std::size_t j = 0; j < nodes_; ++j)
    slot[j / 64] |= static_cast<std::uint64_t>(state[j] != held_) << (j % 64);
}

bool WildMarks::left(std::uint64_t i, std::size_t j) const {
  const std::uint64_t *chunk = chunk_[i / chunkSamples].load(std::memory_order_acquire);
  return (chunk[(i % chunkSamples) * words_ + j / 64] >> (j % 64)) & 1u;
}

void WildMarks::setRecorded(std::uint64_t n) {
  recorded_ = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(chunks_) * chunkSamples);
}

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
  // A noise rate from 0 to 1 is written as --noise and @noise write it
  // (engine::parseProbability: decimal digits, no sign, hex or spaces).
  auto decimalRate = [&](const std::string &text, double x) {
    double p = 0;
    return v.kind == Vary::Kind::Steps || x < 0 || x > 1 || engine::parseProbability(text, p);
  };
  auto notDecimal = [&](const std::string &text) {
    return bad("'" + text + "' is not a decimal number from 0 to 1");
  };
  const std::vector<std::string> range = split(values, ':');
  if (range.size() == 3 || range.size() == 4) {
    double start = 0, stop = 0, count = 0;
    if (!parseNumber(range[0], start) || !parseNumber(range[1], stop) ||
        !parseNumber(range[2], count) || count < 1 || count != std::floor(count) || count > 10000)
      return bad("expected START:STOP:COUNT[:log] with a whole COUNT from 1 to 10000");
    for (std::size_t i = 0; i < 2; ++i)
      if (!decimalRate(range[i], i == 0 ? start : stop))
        return notDecimal(range[i]);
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
      if (!decimalRate(trim(w), x))
        return notDecimal(trim(w));
      v.numbers.push_back(x);
    }
  }
  for (double &x : v.numbers) {
    if (v.kind == Vary::Kind::Steps) {
      if (x < 0 || x > 1e15)
        return bad("steps must be from 0 to 10^15");
      x = std::round(x);
      // The axis of a log-spaced range is log10 of the values.
      if (v.logSpaced && x < 1)
        return bad("a log-spaced range of steps needs every value to round to at least 1 step");
    } else if (x < 0 || x > 1) {
      return bad("a noise rate must be from 0 to 1");
    }
  }
  return true;
}

bool SweepStudy::prepare(const SweepRequest &o, const Distribution &d, std::string &error) {
  auto refuse = [&error](const std::string &line) {
    error = line;
    return false;
  };
  // GSL's default handler aborts on a domain or range error; an extreme
  // test parameter must give a NaN (which decides nothing) instead.
  gsl_set_error_handler_off();
  request_ = o;
  seed_ = resolveSeed(o.seed, d);
  threads_ = resolveThreads(o.threads);
  const std::uint64_t seed = seed_;
  Vary &vary = vary_;
  if (!parseVary(o.vary, vary, error))
    return false;
  if (o.tests.empty())
    return refuse("no test: give -t TEST or -f TESTFILE");
  const bool screen = vary.kind == Vary::Kind::Knockout || vary.kind == Vary::Kind::Overexpress;
  if (o.decide && !screen)
    return refuse("--decide: only the rows of a knockout or overexpress screen have a difference "
                  "from row 0 to decide");
  if (o.decide && !o.diffDelta)
    return refuse("--decide needs --diff-delta D, the difference that counts as none");
  if (o.diffDelta && !o.decide)
    return refuse("--diff-delta is the margin of --decide: give both");

  // The unmodified model: its node names, and the base of every row.
  // (A steps sweep gives every row its horizon: the model need not have one.)
  ReadModel &read = read_;
  if (!readModelOnce(o.model.path, read, error))
    return false;
  ModelRun base;
  ModelOptions baseOptions = o.model;
  if (vary.kind == Vary::Kind::Steps && !vary.numbers.empty())
    baseOptions.steps = static_cast<std::uint64_t>(vary.numbers[0]);
  if (!runOf(read, baseOptions, base, error))
    return false;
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

  std::vector<SweepRow> &rows = rows_;
  if (vary.kind == Vary::Kind::Knockout || vary.kind == Vary::Kind::Overexpress) {
    rows.push_back({"-", std::nullopt, {}, false});
    const engine::Init held =
        vary.kind == Vary::Kind::Knockout ? engine::Init::False : engine::Init::True;
    // The command line's --fix value of a node, if any.
    auto fixedTo = [&](const std::string &node) -> std::optional<engine::Init> {
      for (const Condition &c : o.model.fix)
        if (c.node == node)
          return c.value;
      return std::nullopt;
    };
    std::vector<std::string> nodes;
    for (const std::string &n : vary.names) {
      if (n == "*") {
        // Every node, but those --fix holds at the other value: their rows
        // would give them two values.
        for (const std::string &name : names) {
          const std::optional<engine::Init> fixed = fixedTo(name);
          if (fixed && *fixed != held)
            warnings_.push_back("--vary '" + o.vary + "': '" + name + "' is left out, as --fix " +
                                "holds it at " + shownValue(*fixed));
          else
            nodes.push_back(name);
        }
      } else {
        if (!knownNode(n))
          return false;
        const std::optional<engine::Init> fixed = fixedTo(n);
        if (fixed && *fixed != held)
          return refuse("--vary '" + o.vary + "': --fix holds '" + n + "' at " +
                        shownValue(*fixed) + ": leave it out of the screen or of --fix");
        nodes.push_back(n);
      }
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (std::find(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(i), nodes[i]) !=
          nodes.begin() + static_cast<std::ptrdiff_t>(i))
        return refuse("--vary '" + o.vary + "': '" + nodes[i] + "' is named twice");
    for (const std::string &n : nodes) {
      SweepRow r{n, std::nullopt, {}, true};
      r.over.fix = Condition{n, held};
      rows.push_back(std::move(r));
    }
  } else {
    if (vary.kind == Vary::Kind::NodeNoise && !knownNode(vary.node))
      return false;
    for (double x : vary.numbers) {
      SweepRow r{formatNumber(x), x, {}, false};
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
  std::vector<TestLine> &lines = lines_;
  for (const TestSource &source : o.tests)
    if (!appendTestLines(source, lines, error))
      return false;
  if (lines.empty()) {
    // Only files, and none holds a test: a sweep without a test has no table.
    std::string files;
    for (const TestSource &source : o.tests)
      files += (files.empty() ? "'" : ", '") + source.text + "'";
    return refuse("no test in " + files);
  }
  std::vector<std::string> adjusted;
  for (TestLine &line : lines) {
    adjusted.push_back(line.text);
    if (o.simultaneous && !adjustLine(line.text, k, adjusted.back(), error))
      return false;
  }
  // Each line as given is checked before its levels are split, so that
  // --simultaneous refuses what the plain line refuses, quoting the
  // user's values.
  if (o.simultaneous) {
    std::vector<std::unique_ptr<Test>> probe;
    if (!buildTests(lines, coinSeeds(seed), probe, error))
      return false;
  }
  for (std::size_t i = 0; i < lines.size(); ++i)
    lines[i].text = adjusted[i];
  diffCoverage_ = o.simultaneous ? 1 - (1 - o.differenceConfidence) / static_cast<double>(k)
                                 : o.differenceConfidence;

  // Every row's run checked before any sample, each from the model read
  // once; only row 0's program (the base of a screen's differences) is
  // kept, every other row's is made at its turn. The rows share their
  // nodes, so one monitor serves them all.
  PropertySource source;
  if (!readPropertySource(o.property, o.expression, source, error))
    return false;
  nodeIndex_ = vary.kind == Vary::Kind::NodeNoise
                   ? static_cast<std::size_t>(std::find(names.begin(), names.end(), vary.node) -
                                              names.begin())
                   : 0;
  std::int64_t horizon = 0;
  std::vector<std::size_t> shortRows; // whose runs end before the horizon
  for (std::size_t row = 0; row < k; ++row) {
    // A screen row adds one --fix of a known node to row 0's conditions,
    // the command line's own fixes of it left out above, so its run holds
    // when row 0's does: it is made only at its turn (each row's network
    // is a copy, and building every one twice would cost twice the time).
    if (row > 0 && rows[row].paired)
      continue;
    ModelRun run;
    if (!rowRun(read, o.model, rows[row], nodeIndex_, run, error))
      return false;
    if (row == 0) {
      // Row 0's visible states show every value a node held for the
      // others to read, but where the scheme hides some (engine::
      // showsEveryValue): those nodes never reuse row 0's runs (WildMarks).
      reusable_.clear();
      for (std::size_t j = 0; j < run.network.nodes.size(); ++j)
        reusable_.push_back(
            engine::showsEveryValue(run.settings.scheme, run.settings.noise[j] != 0));
      program0_.emplace(run.network, run.settings);
      if (!buildMonitor(source, program0_->names(), monitor_, error, &horizon))
        return false;
    }
    // Past the runs' last step the finite-trace rule decides (F false, G
    // true), which is seldom what the property meant: check's warning.
    if (static_cast<std::uint64_t>(horizon) > run.settings.steps)
      shortRows.push_back(row);
  }
  if (!shortRows.empty()) {
    ModelRun run;
    rowRun(read, o.model, rows[shortRows[0]], nodeIndex_, run, error);
    const std::string last = std::to_string(run.settings.steps);
    if (vary.kind != Vary::Kind::Steps) {
      warnings_.push_back("the property looks up to step " + std::to_string(horizon) +
                          ", past the runs' last step " + last + "; it is judged on steps 0 to " +
                          last + " only");
    } else {
      std::string values;
      for (std::size_t i = 0; i < shortRows.size(); ++i)
        values += (i ? ", " : "") + rows[shortRows[i]].value;
      warnings_.push_back("the property looks up to step " + std::to_string(horizon) +
                          ", past the runs' last step in the rows of steps " + values +
                          "; each is judged on its own steps only");
    }
  }
  // The tests are parsed once here, so that a refused line ends the sweep
  // before the first sample.
  {
    std::vector<std::unique_ptr<Test>> probe;
    if (!buildTests(lines, coinSeeds(seed), probe, error))
      return false;
  }

  return true;
}

bool SweepStudy::run(
    const Distribution &d,
    const std::function<void(std::size_t row, const std::vector<SweepLine> &)> &onRow,
    std::string &error) {
  const std::vector<SweepRow> &rows = rows_;
  const std::uint64_t seed = seed_;
  const std::size_t k = rows.size();
  for (std::size_t row = 0; row < k; ++row) {
    std::vector<std::unique_ptr<Test>> owned;
    buildTests(lines_, coinSeeds(seed), owned, error); // checked in prepare
    std::vector<Test *> tests;
    for (auto &t : owned)
      tests.push_back(t.get());
    Collector collector;
    StatusLine status(false, StatusStyle::Estimate);
    DifferenceSequence difference(diffCoverage_);
    const bool paired = rows[row].paired;
    std::uint64_t n = 0, x = 0;
    bool allDecided = false;
    std::string writeError;
    std::optional<Program> rowProgram;
    if (row > 0) {
      ModelRun run;
      // Checked in prepare (a screen row: by row 0's run, see there).
      if (!rowRun(read_, request_.model, rows[row], nodeIndex_, run, error))
        return false;
      rowProgram.emplace(run.network, run.settings);
    }
    const Program &program = row > 0 ? *rowProgram : *program0_;
    const Program &first = *program0_;
    const bltl::Monitor &property = *monitor_;
    // A screen row pairs sample i with row 0's outcome of sample i: the
    // kept one (read only while the row runs), else drawn again. Row 0's
    // outcomes beyond the kept ones are kept as they come, in index order.
    const std::vector<bool> &wild = wild_;
    const std::size_t kept = wild_.size();
    const bool keepWild = paired || (row == 0 && k > 1 && rows[1].paired);
    std::vector<bool> fresh;
    // Row 0 of a screen records which nodes its runs move (WildMarks); a
    // screen row takes row 0's outcome where its node never moved.
    WildMarks &marks = marks_;
    // One process only: under smc_mpi each process draws its own share of
    // the indices, so no process holds the marks of every sample.
    const bool record = row == 0 && keepWild && d.processes == 1;
    if (record)
      marks.reset(program.size(), vary_.kind == Vary::Kind::Knockout ? 0 : 1, marksBudget);
    const std::uint64_t recorded = marks.recorded();
    const std::size_t node =
        paired ? static_cast<std::size_t>(
                     std::find(first.names().begin(), first.names().end(), rows[row].value) -
                     first.names().begin())
               : 0;
    const std::uint64_t reusableUpTo = paired && reusable_[node] ? recorded : 0;
    std::atomic<std::uint64_t> reused{0};
    SampleFactory factory = [&]() -> SampleFunction {
      auto sample = std::make_shared<PropertySample>(program, property, seed, &interrupted);
      if (record)
        return [sample, &marks](std::uint64_t i) {
          std::uint64_t *slot = marks.slot(i);
          if (slot == nullptr)
            return static_cast<std::uint8_t>((*sample)(i));
          return static_cast<std::uint8_t>(
              sample->run(i, [&](const std::uint8_t *state) { marks.mark(slot, state); }));
        };
      if (!paired)
        return [sample](std::uint64_t i) { return static_cast<std::uint8_t>((*sample)(i)); };
      auto sample0 = std::make_shared<PropertySample>(first, property, seed, &interrupted);
      return [sample, sample0, &wild, kept, &marks, reusableUpTo, node,
              &reused](std::uint64_t i) -> std::uint8_t {
        if (i < reusableUpTo && !marks.left(i, node)) {
          reused.fetch_add(1, std::memory_order_relaxed);
          return wild[i] ? 3u : 0u;
        }
        const bool a = i < kept ? wild[i] : (*sample0)(i);
        return static_cast<std::uint8_t>((*sample)(i) | (a << 1));
      };
    };
    const bool decide = request_.decide && paired;
    const double diffDelta = request_.diffDelta.value_or(0);
    bool differenceDecided = !decide;
    Consumer consumer = [&](std::uint64_t firstIndex, const std::uint8_t *outcomes,
                            std::size_t count) {
      for (std::size_t j = 0; j < count; ++j) {
        const bool b = outcomes[j] & 1u;
        const std::uint64_t i = firstIndex + j;
        if (keepWild && i >= kept) {
          if (paired)
            ++wildRedrawn_;
          if (i == kept + fresh.size() && i < maxWild)
            fresh.push_back(paired ? (outcomes[j] & 2u) != 0 : b);
        }
        ++n;
        x += b;
        if (paired)
          difference.add(outcomes[j] & 2u, b);
        PassOutcome pass = updatePass(tests, n, x, collector, status);
        if (!pass.error.empty()) {
          writeError = pass.error;
          return false;
        }
        if (!differenceDecided)
          differenceDecided = decideDifference(difference.lower(), difference.upper(), diffDelta) !=
                              ComparisonEnd::Undecided;
        if (pass.allDecided && differenceDecided) {
          allDecided = true;
          return false;
        }
      }
      return true;
    };
    SamplerConfig config = samplingConfig(threads_, request_.maxSamples);
    // Row 0's runs taken cost nothing, so an adaptive block sized from them
    // would be long, and the tests see a block only once it is whole: a
    // row that reuses them gets blocks of at most this many samples.
    if (reusableUpTo > 0)
      config.block = std::min<std::uint32_t>(config.block, reuseBlock);
    const SamplerResult ran = d.run(config, factory, consumer);
    // The primary process fed the tests: its end of the row is every
    // process's.
    int rowStatus = !writeError.empty() || ran.cancelled || (interrupted.load() && !allDecided)
                        ? statusError
                        : statusDecided;
    d.shareStatus(rowStatus);
    if (!writeError.empty()) {
      error = writeError;
      return false;
    }
    if (rowStatus != statusDecided) {
      error = "interrupted in the row of " + rows[row].value + " after " + std::to_string(n) +
              " samples";
      return false;
    }
    totalSamples_ += n;
    wild_.insert(wild_.end(), fresh.begin(), fresh.end());
    if (record) // row 0's consumed samples, whose outcomes are kept
      marks.setRecorded(std::min<std::uint64_t>(n, wild_.size()));
    reused_ += reused.load();

    std::vector<SweepLine> out;
    for (Test *t : tests) {
      const Result r = t->result();
      SweepLine l;
      l.test = r.label;
      if (r.verdict == Verdict::Undecided) {
        anyUndecided_ = true;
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
    results_.push_back(out);
    if (paired) {
      SweepLine l;
      l.test = "B - A";
      l.estimate = difference.estimate();
      l.lower = difference.lower();
      l.upper = difference.upper();
      if (decide) {
        l.decision = decidedReading(decideDifference(*l.lower, *l.upper, diffDelta));
        anyUndecided_ = anyUndecided_ || l.decision == "undecided";
      } else {
        l.decision = differenceReading(*l.lower, *l.upper);
      }
      l.samples = difference.samples();
      out.push_back(l);
    }
    readings_.push_back(paired ? out.back().decision : std::string());
    onRow(row, out);
  }
  return true;
}

} // namespace smc::cli
