// smc._smc: the compiled core of the Python module `smc`, a front end over
// the study layer (src/study) as smc's command line is one. Every call takes
// the words of an smc command line ("check", MODEL, options...), which the
// command's own CLI11 declaration parses (src/smc/commands), so that every
// keyword of the Python functions has the option's checks and messages; it
// then runs the study with the GIL released on a worker thread, while the
// calling thread polls Python's signal handlers, and returns plain Python
// values (lists, dicts) that smc/__init__.py turns into results and tables.
// A refused input raises ValueError, a file that cannot be read OSError,
// Ctrl-C KeyboardInterrupt (nothing of the stopped run is returned).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "AttractorsStudy.h"
#include "BinomialInterval.h"
#include "BnReader.h"
#include "Check.h"
#include "CheckStudy.h"
#include "Compare.h"
#include "CompareStudy.h"
#include "FindAttractors.h"
#include "Model.h"
#include "Result.h"
#include "ResultWriter.h"
#include "Run.h"
#include "RunFields.h"
#include "Simulate.h"
#include "SimulateStudy.h"
#include "StateSpace.h"
#include "Status.h"
#include "Sweep.h"
#include "SweepStudy.h"
#include "Timecourse.h"
#include "TimecourseStudy.h"
#include "Version.h"

namespace py = pybind11;
using namespace smc;
using namespace smc::cli;

namespace {

// An error line of a study: files that cannot be opened, read or written
// are OSError, every other refusal ValueError.
[[noreturn]] void raiseLine(const std::string &line) {
  // The choice goes by the wording alone: "cannot open x.bn" becomes OSError, "bad sample index"
  // becomes ValueError. Rewording one of these phrases where a study builds its message changes
  // the exception type that Python callers see.
  for (const char *io : {"cannot open", "cannot read", "cannot write"})
    if (line.find(io) != std::string::npos) {
      // error_already_set takes over the error pending in the interpreter, so the error has to be
      // set before the throw, and the GIL must be held here.
      PyErr_SetString(PyExc_OSError, line.c_str());
      throw py::error_already_set();
    }
  throw py::value_error(line);
}

// Parses args as smc's command line would, with the subcommand that add
// declares on a fresh app; a refused line raises ValueError with CLI11's
// message (the text smc writes after "smc: ").
template <class Options>
void parseCommand(CLI::App *(*add)(CLI::App &, Options &), Options &options,
                  std::vector<std::string> args) {
  CLI::App app{"smc"};
  app.name("smc");
  // Exactly one subcommand has to be named, so an empty args list is refused as well.
  app.require_subcommand(1);
  add(app, options);
  // CLI11's vector overload of parse takes words from the back, so they must arrive in reverse:
  // {"check", "m.bn"} is passed as {"m.bn", "check"}.
  std::reverse(args.begin(), args.end());
  try {
    app.parse(args);
  } catch (const CLI::ParseError &e) {
    // CLI11 also reports a request for help as a ParseError, so that ends as a ValueError too.
    throw py::value_error(e.what());
  }
}

// Python's handlers of the stop signals, put back when a study that
// installed its own (installSignals: they set the stop flag) returns. The
// first of the runs going on at once (Python threads) saves them, the last
// puts them back.
class KeepHandlers {
public:
  KeepHandlers() {
    std::lock_guard<std::mutex> lock(mutex);
    // Only the step from 0 to 1 saves. With one run active, a second goes from 1 to 2 and must not
    // save, as it could record a study's handlers in place of Python's.
    if (depth++ == 0)
      for (std::size_t i = 0; i < 3; ++i)
        sigaction(signals[i], nullptr, &saved[i]);
  }
  // Runs on normal return and on exceptions alike. With nested objects, as in checkCommand around
  // runReleased, the inner one takes depth from 2 to 1 and changes nothing; the outer one reaches
  // 0 and restores.
  ~KeepHandlers() {
    std::lock_guard<std::mutex> lock(mutex);
    if (--depth == 0)
      for (std::size_t i = 0; i < 3; ++i)
        sigaction(signals[i], &saved[i], nullptr);
  }
  // A copy would lower depth in its destructor without having raised it, and the handlers would be
  // put back too early.
  KeepHandlers(const KeepHandlers &) = delete;
  KeepHandlers &operator=(const KeepHandlers &) = delete;

private:
  // saved[i] belongs to signals[i], and the loops above run to 3, so a new signal needs all of
  // these sizes changed together.
  static constexpr int signals[3] = {SIGINT, SIGTERM, SIGHUP};
  // Guards depth and saved, which all KeepHandlers objects of the process share because signal
  // handlers are process-wide.
  static inline std::mutex mutex;
  static inline int depth = 0;
  // The word struct is needed: sigaction also names the function, which hides the type.
  static inline struct sigaction saved[3];
};

// Runs work on a thread of its own with the GIL released; the calling
// thread checks Python's signals every 20 ms. A signal whose handler raises
// (Ctrl-C: KeyboardInterrupt) sets the studies' stop flag, waits for the
// run to end and raises that exception. A stop signal that reached the
// studies' own handler (a study installs it) raises KeyboardInterrupt.
template <class Work> void runReleased(Work &&work) {
  // Declared first and so destroyed last: the handlers are put back after the worker has been
  // joined, whichever way this function is left.
  KeepHandlers keep;
  interrupted.store(false);
  std::mutex m;
  std::condition_variable cv;
  // done is shared with the worker and read or written under m; stopped belongs to the calling
  // thread alone.
  bool done = false, stopped = false;
  // Written by the worker before it sets done and read after the join, so it needs no lock of its
  // own.
  std::exception_ptr failure;
  {
    py::gil_scoped_release release;
    // The worker does not hold the GIL, so work must not touch Python objects; callers fill plain
    // C++ values and convert them afterwards.
    std::thread worker([&] {
      try {
        work();
      } catch (...) {
        // An exception that left the thread's function would end the process through
        // std::terminate, so it is carried over to the calling thread.
        failure = std::current_exception();
      }
      // Setting done under the lock keeps the wake-up from falling between the waiting thread's
      // test of done and its sleep.
      std::lock_guard<std::mutex> lock(m);
      done = true;
      cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(m);
    while (!done) {
      // True as soon as the worker is done, so a short run does not wait out the 20 ms; false
      // means the time passed and the signals are due for a check.
      if (cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; }))
        break;
      // The Python exception is already pending, so no more handlers are run; the loop just waits
      // for the study to notice the flag.
      if (stopped)
        continue;
      // m is released before waiting for the GIL, which another Python thread may hold for long;
      // otherwise the worker could not report its end meanwhile.
      lock.unlock();
      {
        py::gil_scoped_acquire acquire;
        // Runs the Python handlers of signals that have arrived; a nonzero result means that one
        // raised and its exception is now pending. Python does this on its main thread only, so on
        // other threads the call returns 0.
        if (PyErr_CheckSignals() != 0) {
          stopped = true;
          // This asks the study to stop, it does not kill the thread: the loop goes on until work
          // returns by itself.
          interrupted.store(true);
        }
      }
      lock.lock();
    }
    lock.unlock();
    // The worker uses m, cv, done and failure on this stack frame, so it must have ended before
    // they go away. The GIL is still released during the join.
    worker.join();
  }
  // Reads and clears the flag in one step, so this run's stop is not left set for the next one. It
  // was set either by the loop above or by a study's own handler.
  const bool signalled = interrupted.exchange(false);
  // The order decides which exception wins: the one a Python handler raised, then
  // KeyboardInterrupt for a stop seen by the study, then whatever work threw. The GIL is held
  // again here, as the release ended with the block above.
  if (stopped)
    throw py::error_already_set();
  if (signalled) {
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    throw py::error_already_set();
  }
  // pybind11 translates standard C++ exceptions into Python ones when this leaves the bound
  // function.
  if (failure)
    std::rethrow_exception(failure);
}

// The wall-clock seconds that work takes, run as runReleased runs it.
template <class Work> double timedRun(Work &&work) {
  // A steady clock is used so that setting the system time during a run cannot distort the result.
  // The measure includes starting and joining the thread; if runReleased throws, no time is
  // returned.
  const auto start = std::chrono::steady_clock::now();
  runReleased(std::forward<Work>(work));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Turns one report value into the matching Python type: int, float, str, or a dict for the two
// kinds that hold named entries. A kind outside the enumeration would give None.
py::object value(const ReportValue &v) {
  switch (v.kind) {
  case ReportValue::Kind::Integer:
    return py::int_(v.integer);
  case ReportValue::Kind::Real:
    return py::float_(v.real);
  case ReportValue::Kind::Text:
    return py::str(v.text);
  case ReportValue::Kind::Table: {
    py::dict d;
    for (const auto &[name, x] : v.table)
      d[py::str(name)] = x;
    // The function returns the base type py::object, so the move hands the dict's reference over
    // instead of counting it up and down.
    return std::move(d);
  }
  case ReportValue::Kind::Assignments: {
    py::dict d;
    for (const auto &[name, x] : v.assignments) {
      const bool digits = !x.empty() && x.find_first_not_of("0123456789") == std::string::npos;
      d[py::str(name)] = digits ? py::object(py::int_(std::stoll(x))) : py::object(py::str(x));
    }
    return std::move(d);
  }
  }
  return py::none();
}

// The report fields with a JSON key, as a dict in their order.
void addFields(py::dict &report, const std::vector<ReportField> &fields) {
  for (const ReportField &f : fields)
    if (!f.key.empty())
      report[py::str(f.key)] = value(f.value);
}

// The common part of the reports: the callers below add their own entries, such as seed and
// wall_seconds, to the dict returned here. An entry set later under the same key replaces the
// field.
py::dict modelReport(const std::string &path, const ModelRun &run) {
  py::dict report;
  addFields(report, runFields(path, run));
  return report;
}

// An absent value becomes None, so Python can tell "no estimate" from an estimate of 0.
py::object maybe(const std::optional<double> &v) {
  return v ? py::object(py::float_(*v)) : py::none();
}

// A test's result as the JSON decision record has it.
py::dict resultDict(const Result &r, const char *verdict, unsigned long samples,
                    unsigned long successes) {
  py::dict d, params;
  // Parameters are keyed by name, so if a name came twice the later value would stand.
  for (const Param &p : r.parameters.all())
    params[p.name] = p.value;
  d["test"] = r.label;
  d["keyword"] = r.keyword;
  d["parameters"] = params;
  d["decision"] = verdict;
  d["successes"] = successes;
  d["samples"] = samples;
  d["estimate"] = maybe(r.estimate);
  d["interval"] = r.interval ? py::object(py::make_tuple(r.interval->lower, r.interval->upper))
                             : py::object(py::none());
  d["bound"] = r.bound ? py::object(py::int_(*r.bound)) : py::object(py::none());
  d["promise"] = r.guarantee;
  return d;
}

// Undecided leaves the switch and shares the last return, which also gives the function a result
// after the switch. There is no default label, so a compiler can warn about a new Verdict that is
// not handled.
const char *verdictName(Verdict v) {
  switch (v) {
  case Verdict::Accept:
    return "accept";
  case Verdict::Reject:
    return "reject";
  case Verdict::EstimateReady:
    return "estimate";
  case Verdict::Undecided:
    break;
  }
  return "undecided";
}

// The writer of a check run: keeps the decisions, in decision order, as
// smc's writers write them.
class Collector : public ResultWriter {
public:
  // Filled on the worker thread during study.run and read by checkCommand after runReleased has
  // joined it, hence plain Results and no Python objects.
  std::vector<Result> decisions;
  std::string decision(const Result &result) override {
    if (result.verdict == Verdict::Undecided)
      return undecidedError(result);
    // The result is kept before its error is returned, so a decision that carries an error is in
    // the list too.
    decisions.push_back(result);
    return result.error;
  }
  // Nothing is lost by the empty overrides: checkCommand takes the undecided tests, the counts and
  // the times from the CheckResult once the run is over.
  void undecided(const Result &, unsigned long, unsigned long) override {}
  void interval(const Result &) override {}
  void report(const SessionReport &) override {}
  void noTests() override {}
  void comparison(const Comparison &) override {}
};

// Takes the words of a simulate command line but simulates nothing: it loads the model and returns
// its report fields plus the node names in network order.
py::dict modelInfo(std::vector<std::string> args) {
  SimulateOptions o;
  parseCommand(addSimulateCommand, o, std::move(args));
  ModelRun run;
  std::string error;
  if (!loadRun(o.model, run, error)) {
    // A model without a horizon is still a model: its studies need one.
    ModelOptions withSteps = o.model;
    // The second try sets the horizon to 0 and keeps all other options. If the first failure had
    // another cause, this load fails as well and its message is raised.
    withSteps.steps = 0;
    if (!loadRun(withSteps, run, error))
      raiseLine(error);
    run.settings.steps = 0;
    py::dict d = modelReport(o.model.path, run);
    // Set after modelReport, so None replaces any steps field that came from the placeholder 0.
    d["steps"] = py::none();
    std::vector<std::string> names;
    for (const auto &n : run.network.nodes)
      names.push_back(n.name);
    d["nodes"] = names;
    return d;
  }
  py::dict d = modelReport(o.model.path, run);
  std::vector<std::string> names;
  for (const auto &n : run.network.nodes)
    names.push_back(n.name);
  d["nodes"] = names;
  return d;
}

// Prepares the study, runs it on the worker thread with a Collector, then builds the results in a
// fixed order: decided tests as they were decided, undecided tests, splits. Python objects are
// made before and after the run, not during it.
py::dict checkCommand(std::vector<std::string> args) {
  // Begins before prepare, so the handlers are covered from there to the return; the KeepHandlers
  // inside runReleased then just counts.
  KeepHandlers keep;
  CheckOptions o;
  parseCommand(addCheckCommand, o, std::move(args));
  const Distribution d = localDistribution();
  CheckStudy study;
  std::string error;
  if (!study.prepare(o.request, d, error))
    raiseLine(error);
  py::dict out;
  out["warnings"] = study.warnings();
  py::list results;
  // With no test there is nothing to run: the caller gets the warnings, an empty list and an empty
  // report.
  if (study.noTests()) {
    out["results"] = results;
    out["report"] = py::dict();
    return out;
  }
  Collector writer;
  CheckResult r;
  runReleased([&] { r = study.run(d, writer); });
  // Checked first, so a failed write is reported as such even if the status is an error as well.
  if (!r.writeError.empty())
    raiseLine(r.writeError);
  // The number of split results present serves as the index of the repetitions that were cut
  // short: with two in r.splits, the label asked for is that of index 2, the third.
  if (r.status == statusError && r.splitCancelled)
    raiseLine("interrupted during the repetitions of " + study.splitLabel(r.splits.size()));
  if (r.status == statusError)
    raiseLine("interrupted after " + std::to_string(r.samples) + " samples");
  // A decided test shows the counts stored in its own result, an undecided one those of the whole
  // run. If a test decided at 500 samples and the run went on to 2000, its entry says 500 and an
  // undecided neighbour's says 2000.
  for (const Result &e : writer.decisions)
    results.append(resultDict(e, verdictName(e.verdict), e.samples, e.successes));
  for (Test *t : r.tests)
    if (t->verdict() == Verdict::Undecided)
      results.append(resultDict(t->result(), "undecided", r.samples, r.successes));
  // Splits get the same keys as the tests, so that all results can share a table. They have no
  // success or sample counts (None) and add levels and runs.
  for (const SplitResult &s : r.splits) {
    py::dict e;
    e["test"] = s.label;
    e["keyword"] = "SPLIT";
    py::dict params;
    params["r"] = s.r;
    params["c"] = s.c;
    e["parameters"] = params;
    e["decision"] = s.decided ? "estimate" : "undecided";
    e["successes"] = py::none();
    e["samples"] = py::none();
    // The estimate is given even when the split is undecided; the interval and the promise then
    // stay empty.
    e["estimate"] = s.estimate;
    e["interval"] =
        s.decided ? py::object(py::make_tuple(s.lower, s.upper)) : py::object(py::none());
    e["bound"] = py::none();
    e["promise"] = s.decided ? "asymptotic" : "";
    e["levels"] = s.levels;
    e["runs"] = s.runs;
    results.append(e);
  }
  py::dict report = modelReport(o.request.model.path, study.model());
  report["seed"] = study.seed();
  report["threads"] = study.threads();
  report["samples"] = r.samples;
  report["successes"] = r.successes;
  report["cpu_seconds"] = r.cpuSeconds;
  report["wall_seconds"] = r.wallSeconds;
  if (study.hasSplits())
    report["simulated_steps"] = r.simulatedSteps;
  out["results"] = results;
  out["report"] = report;
  return out;
}

// modelA and modelB, when given, are `simulate` command lines of each
// model with its own overrides and conditions.
py::dict compareCommand(std::vector<std::string> args,
                        std::optional<std::vector<std::string>> modelA,
                        std::optional<std::vector<std::string>> modelB) {
  CompareOptions o;
  parseCommand(addCompareCommand, o, std::move(args));
  // Both lists are needed for this step; it replaces the two models of the request and leaves its
  // other options as args set them.
  if (modelA && modelB) {
    SimulateOptions a, b;
    parseCommand(addSimulateCommand, a, *modelA);
    parseCommand(addSimulateCommand, b, *modelB);
    o.request.model = a.model;
    o.request.modelB = b.model;
  }
  const Distribution d = localDistribution();
  CompareResult r;
  std::string error;
  // ok, r and error are written on the worker and read after runReleased has returned, when the
  // thread has ended.
  bool ok = true;
  runReleased([&] { ok = compareModels(o.request, d, r, error); });
  if (!ok)
    raiseLine(error);
  if (r.status == statusError)
    raiseLine("interrupted after " + std::to_string(r.comparison.samples) + " samples");
  const Comparison &c = r.comparison;
  // Indexed by the numeric value of c.end, so the order must follow ComparisonEnd.
  // JsonLinesWriter::comparison has the same table; the two should change together.
  static const char *const ends[] = {"narrow", "raises", "lowers", "within", "undecided"};
  py::dict out, report, ra, rb;
  addFields(ra, r.fieldsA);
  addFields(rb, r.fieldsB);
  report["a"] = ra;
  report["b"] = rb;
  report["seed"] = r.seed;
  report["threads"] = r.threads;
  report["samples"] = c.samples;
  report["cpu_seconds"] = r.cpuSeconds;
  report["wall_seconds"] = r.wallSeconds;
  out["samples"] = c.samples;
  out["successes_a"] = c.successesA;
  out["successes_b"] = c.successesB;
  out["estimate_a"] = c.estimateA;
  out["estimate_b"] = c.estimateB;
  out["estimate"] = c.estimate;
  out["interval"] = py::make_tuple(c.lower, c.upper);
  out["coverage"] = c.coverage;
  out["delta"] = c.delta;
  out["end"] = ends[static_cast<int>(c.end)];
  out["report"] = report;
  return out;
}

py::dict timecourseCommand(std::vector<std::string> args) {
  KeepHandlers keep;
  TimecourseOptions o;
  parseCommand(addTimecourseCommand, o, std::move(args));
  const Distribution d = localDistribution();
  TimecourseStudy study;
  std::string error;
  // plan runs only if prepare succeeded; either one leaves its message in error.
  if (!study.prepare(o.request, error) || !study.plan(error))
    raiseLine(error);
  TimecourseResult r;
  const double wall = timedRun([&] { r = study.run(d); });
  if (r.interrupted)
    raiseLine("interrupted after " + std::to_string(r.delivered) + " samples");
  // Refers into study, which therefore has to stay alive while the table is built.
  const TimecourseRows &rows = study.rows();
  const std::size_t width = rows.names.size();
  const double delta = o.request.delta;
  std::vector<std::uint64_t> step;
  std::vector<std::string> node;
  std::vector<double> p, lower, upper;
  // Long format, one row for each step and node, with step 0 and the last step both included: 2
  // steps and 3 nodes give 9 rows. The probabilities lie step by step, so step 1, node 2 is r.p[1
  // * 3 + 2], or r.p[5].
  for (std::uint64_t t = 0; t <= study.steps(); ++t)
    for (std::size_t i = 0; i < width; ++i) {
      const double v = r.p[t * width + i];
      step.push_back(t);
      node.push_back(rows.names[i]);
      p.push_back(v);
      // The band is v plus or minus delta, cut to the range of a probability: v = 0.03 with delta
      // = 0.05 gives 0 to 0.08.
      lower.push_back(std::max(0.0, v - delta));
      upper.push_back(std::min(1.0, v + delta));
    }
  ModelRun run;
  // The model is loaded again here just to fill the report's model fields.
  if (!loadRun(o.request.model, run, error))
    raiseLine(error);
  py::dict out, table;
  table["step"] = step;
  table["node"] = node;
  table["probability"] = p;
  table["lower"] = lower;
  table["upper"] = upper;
  py::dict report = modelReport(o.request.model.path, run);
  report["seed"] = r.seed;
  report["samples"] = r.samples;
  report["needed"] = study.needed();
  report["delta"] = delta;
  report["confidence"] = o.request.confidence;
  // True when at least as many samples were drawn as the study needs for the requested delta and
  // confidence.
  report["promise_holds"] = r.samples >= study.needed();
  report["threads"] = resolveThreads(o.request.threads);
  report["wall_seconds"] = wall;
  out["table"] = table;
  out["report"] = report;
  return out;
}

py::dict sweepCommand(std::vector<std::string> args) {
  KeepHandlers keep;
  SweepOptions o;
  parseCommand(addSweepCommand, o, std::move(args));
  const Distribution d = localDistribution();
  SweepStudy study;
  std::string error;
  if (!study.prepare(o.request, d, error))
    raiseLine(error);
  // vary and rows refer into study and are used until the report is complete, so study must
  // outlive them.
  const Vary &vary = study.vary();
  const std::vector<SweepRow> &rows = study.rows();
  py::list value;
  std::vector<std::string> shown, test;
  std::vector<py::object> decision, estimate, lower, upper, successes, fraction;
  std::vector<std::uint64_t> samples;
  // Collected on the worker thread as plain values, turned into Python
  // values after it.
  struct Line {
    // Index into rows. One row can give several lines, so each line remembers where it came from.
    std::size_t row;
    SweepLine line;
  };
  std::vector<Line> lines;
  bool ok = true;
  const double wall = timedRun([&] {
    ok = study.run(
        d,
        [&](std::size_t row, const std::vector<SweepLine> &out) {
          for (const SweepLine &l : out)
            lines.push_back({row, l});
        },
        error);
  });
  if (!ok)
    raiseLine(error);
  // Each pass appends exactly one entry to each column, None where there is no value, so the
  // columns stay equally long.
  for (const Line &l : lines) {
    const SweepRow &row = rows[l.row];
    // The number is stored as a double; for a sweep over steps it goes out as an int, 50 rather
    // than 50.0.
    if (row.number && vary.kind == Vary::Kind::Steps)
      value.append(py::int_(static_cast<std::uint64_t>(*row.number)));
    else if (row.number)
      value.append(py::float_(*row.number));
    else if (l.row != 0)
      value.append(py::str(row.value));
    else
      value.append(py::none());
    shown.push_back(row.value);
    test.push_back(l.line.test);
    estimate.push_back(maybe(l.line.estimate));
    lower.push_back(maybe(l.line.lower));
    upper.push_back(maybe(l.line.upper));
    decision.push_back(l.line.decision.empty() ? py::object(py::none())
                                               : py::object(py::str(l.line.decision)));
    successes.push_back(l.line.successes ? py::object(py::int_(*l.line.successes))
                                         : py::object(py::none()));
    samples.push_back(l.line.samples);
    // The observed fraction, where the line counts successes (as the CSV).
    fraction.push_back(l.line.successes && l.line.samples > 0
                           ? py::object(py::float_(static_cast<double>(*l.line.successes) /
                                                   static_cast<double>(l.line.samples)))
                           : py::object(py::none()));
  }
  ModelRun run;
  if (!loadRun(o.request.model, run, error))
    raiseLine(error);
  // Indexed by vary.kind, so the order must follow Vary::Kind.
  static const char *const kinds[] = {"noise", "node noise", "steps", "knockout", "overexpress"};
  py::dict out, table;
  table["value"] = value;
  table["test"] = test;
  table["estimate"] = estimate;
  table["lower"] = lower;
  table["upper"] = upper;
  table["decision"] = decision;
  table["successes"] = successes;
  table["samples"] = samples;
  table["fraction"] = fraction;
  py::dict report = modelReport(o.request.model.path, run);
  report["vary"] = o.request.vary;
  report["parameter"] = kinds[static_cast<int>(vary.kind)];
  // Counts the rows of the sweep, which can be fewer than the table's lines.
  report["rows"] = rows.size();
  report["seed"] = study.seed();
  report["samples"] = study.totalSamples();
  report["simultaneous"] = o.request.simultaneous;
  report["threads"] = resolveThreads(o.request.threads);
  report["wall_seconds"] = wall;
  out["table"] = table;
  out["shown"] = shown;
  out["report"] = report;
  return out;
}

// The attractors command's run up to the listing (its request built by
// FindAttractors' attractorsRequest), on this process alone.
py::dict attractorsCommand(std::vector<std::string> args) {
  AttractorsOptions o;
  parseCommand(addAttractors, o, std::move(args));
  const Distribution d = localDistribution();
  AttractorRequest r;
  engine::Network net;
  std::vector<engine::Init> start;
  std::string error;
  if (!attractorsRequest(o, d, r, net, start, error))
    raiseLine(error);
  AttractorListing l;
  bool found = false;
  const double wall = timedRun([&] { found = findAttractors(net, start, r, l, error); });
  if (!found)
    raiseLine(error);
  std::vector<std::string> names;
  for (const auto &n : net.nodes)
    names.push_back(n.name);
  py::list rows;
  for (std::size_t i = 0; i < l.rows.size(); ++i) {
    const AttractorRow &row = l.rows[i];
    py::dict a, constant;
    // Numbered from 1 for the reader, while l.rows counts from 0.
    a["index"] = i + 1;
    a["kind"] = row.kind;
    // The constant nodes: the pattern's (symbolic), else those on which
    // every listed state agrees.
    for (std::size_t n = 0; n < names.size(); ++n) {
      // With a size the row is described by a pattern of one character per node, where '*' marks a
      // node that is not constant: "1*0" gives the first node 1 and the third 0.
      if (row.size) {
        if (row.pattern[n] != '*')
          constant[py::str(names[n])] = row.pattern[n] == '1' ? 1 : 0;
        continue;
      }
      // Starts false for a row without states, so states[0] below is not read then. With the
      // states "101" and "100" the first node is constant 1, the second constant 0, and the third
      // is left out.
      bool same = !row.states.empty();
      for (const std::string &s : row.states)
        same = same && s[n] == row.states[0][n];
      if (same)
        constant[py::str(names[n])] = row.states[0][n] == '1' ? 1 : 0;
    }
    if (row.size)
      a["size"] = *row.size < 9007199254740992.0
                      ? py::object(py::int_(static_cast<std::uint64_t>(*row.size)))
                      : py::object(py::float_(*row.size));
    else
      a["size"] = row.states.size();
    a["constant"] = constant;
    a["states"] = row.states;
    a["basin"] = row.basin ? py::object(py::int_(*row.basin)) : py::object(py::none());
    a["reached"] = row.reached ? py::object(py::int_(*row.reached)) : py::object(py::none());
    if (row.reached) {
      a["fraction"] = static_cast<double>(*row.reached) / static_cast<double>(l.starts);
      // The Clopper-Pearson interval for the share of starts that reached this attractor, from
      // reached successes in l.starts trials.
      const engine::analysis::Interval iv =
          engine::analysis::clopperPearson(*row.reached, l.starts, attractorConfidence);
      a["interval"] = py::make_tuple(iv.low, iv.high);
    } else {
      a["fraction"] = py::none();
      a["interval"] = py::none();
    }
    rows.append(a);
  }
  py::dict out, report, fixed, initial;
  report["model"] = o.model.path;
  report["nodes"] = names;
  report["scheme"] = engine::schemeName(r.scheme);
  for (const Condition &c : r.fixed)
    fixed[py::str(c.node)] = c.value == engine::Init::True ? 1 : 0;
  // An initial condition can also be random, so its entry is 1, 0 or the text "random".
  for (const Condition &c : r.initial)
    initial[py::str(c.node)] = c.value == engine::Init::Random
                                   ? py::object(py::str("random"))
                                   : py::object(py::int_(c.value == engine::Init::True ? 1 : 0));
  report["fixed"] = fixed;
  report["initial"] = initial;
  report["method"] = l.method;
  report["complete"] = l.complete;
  report["starts"] = l.method == "symbolic" ? py::object(py::float_(l.symbolicStarts))
                                            : py::object(py::int_(l.starts));
  // These entries exist only for the sampling method; a reader of the report must not expect them
  // for the others.
  if (l.method == "samples") {
    report["samples"] = l.starts;
    report["seed"] = r.seed;
    report["unsettled"] = l.unsettled;
    report["confidence"] = attractorConfidence;
  }
  report["threads"] = r.threads;
  report["wall_seconds"] = wall;
  report["caveats"] = l.caveats;
  report["notes"] = l.notes;
  out["attractors"] = rows;
  out["report"] = report;
  return out;
}

// One run of the simulate study: its states step by step, node by node.
py::dict simulateCommand(std::vector<std::string> args) {
  SimulateOptions o;
  parseCommand(addSimulateCommand, o, std::move(args));
  SimulateRequest request;
  request.model = o.model;
  request.seed = o.seed;
  if (o.sample) {
    // As smc simulate reads the index (digits, after CLI11's check).
    errno = 0;
    // strtoull sets errno to ERANGE when the number does not fit, which is why errno is cleared
    // first. The largest index has 20 digits, and a longer text is refused even if leading zeros
    // make its value small.
    const unsigned long long index = std::strtoull(o.sample->c_str(), nullptr, 10);
    if (o.seed && (errno == ERANGE || o.sample->size() > 20))
      raiseLine("bad sample index '" + *o.sample +
                "': expected a decimal integer from 0 to 18446744073709551615");
    request.sample = index;
  }
  SimulateResult r;
  std::string error;
  bool ok = false;
  const auto start = std::chrono::steady_clock::now();
  {
    // The inner block ends KeepHandlers as soon as the study returns, before the time is taken or
    // an error is raised.
    KeepHandlers keep;
    ok = simulateModel(request, r, error);
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok)
    raiseLine(error);
  const std::size_t width = r.nodes.size();
  py::list states;
  // at() throws if the study returned no run, which pybind11 turns into an IndexError.
  const SimulatedRun &run = r.runs.at(0);
  // Step 0 is the starting state, so the list has r.steps + 1 rows of width entries.
  for (std::uint64_t t = 0; t <= r.steps; ++t) {
    py::list row;
    for (std::size_t c = 0; c < width; ++c)
      row.append(run.at(t, c, width));
    states.append(row);
  }
  py::dict out;
  py::dict report = modelReport(o.model.path, r.model);
  report["seed"] = r.seed;
  // The report has a sample entry only if the run carries an index.
  if (run.sample)
    report["sample"] = *run.sample;
  report["wall_seconds"] = wall;
  out["nodes"] = r.nodes;
  out["states"] = states;
  out["report"] = report;
  return out;
}

} // namespace

// The name _smc must match the file name of the built extension, or Python cannot import it.
PYBIND11_MODULE(_smc, m) {
  m.doc() = "The compiled core of smc: each function takes the words of an smc command line "
            "and returns plain Python values (use the functions of the smc package).";
  m.attr("__version__") = SMC_VERSION;
  m.def("model", &modelInfo, py::arg("args"),
        "The model of a `simulate` command line: its nodes and run settings.");
  m.def("check", &checkCommand, py::arg("args"),
        "Runs a `check` command line; returns its results.");
  // None for model_a or model_b arrives as an empty optional through pybind11/stl.h, and
  // compareCommand then keeps the models named in args.
  m.def("compare", &compareCommand, py::arg("args"), py::arg("model_a") = py::none(),
        py::arg("model_b") = py::none(), "Runs a `compare` command line; returns its comparison.");
  m.def("timecourse", &timecourseCommand, py::arg("args"),
        "Runs a `timecourse` command line; returns its table by columns.");
  m.def("sweep", &sweepCommand, py::arg("args"), "Runs a `sweep` command line; returns its table.");
  m.def("simulate", &simulateCommand, py::arg("args"),
        "Runs a `simulate` command line; returns its states step by step.");
  m.def("attractors", &attractorsCommand, py::arg("args"),
        "Runs an `attractors` command line; returns its listing.");
}
