// `smc attractors` (see FindAttractors.h): the options checked, the model
// read, the method chosen (exact, symbolic beyond the exact sizes, steady
// states by SAT, or samples) and
// the attractors written as a table or as JSON Lines. Under smc_mpi the
// exact searches and the steady states run on the primary process alone
// (the others wait for its exit status); the sampled runs are dealt out
// round-robin over the processes (run i to process i mod P), so that every
// process's share is a like sample of the runs' lengths, and the counts
// are gathered and merged on the primary process, which writes the list.
#include "FindAttractors.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "BinomialInterval.h"
#include "BnReader.h"
#include "Check.h"
#include "CommandLine.h"
#include "Model.h"
#include "SampledAttractors.h"
#include "StateSpace.h"
#include "SteadyStates.h"
#include "SymbolicAttractors.h"
#include "SyncAttractors.h"
#include "TerminalSccs.h"

namespace smc::cli {

namespace analysis = smc::engine::analysis;
using engine::Scheme;

namespace {

// The confidence of the intervals of sampled fractions.
constexpr double confidence = 0.95;
// Wider networks show each state as its active nodes.
constexpr std::size_t widestTable = 20;
// The symbolic search lists the states of attractors up to this size; a
// larger one is shown by its constant and oscillating nodes.
constexpr std::uint64_t listedStates = 16;

// A sampled result as words, for the gather of smc_mpi: the unsettled
// runs, then per attractor its runs, its size and its states.
std::vector<std::uint64_t> toWords(const analysis::SampleResult &s) {
  std::vector<std::uint64_t> w{s.unsettled};
  for (const auto &a : s.attractors) {
    w.push_back(a.reached);
    w.push_back(a.states.size());
    w.insert(w.end(), a.states.begin(), a.states.end());
  }
  return w;
}

analysis::SampleResult fromWords(const std::vector<std::uint64_t> &w) {
  analysis::SampleResult s;
  std::size_t at = 0;
  if (at < w.size())
    s.unsettled = w[at++];
  while (at + 2 <= w.size()) {
    analysis::SampledAttractor a;
    a.reached = w[at++];
    const std::size_t size = static_cast<std::size_t>(w[at++]);
    const std::size_t end = std::min(w.size(), at + size);
    a.states.assign(w.begin() + static_cast<long>(at), w.begin() + static_cast<long>(end));
    at = end;
    s.attractors.push_back(std::move(a));
  }
  return s;
}

// One attractor as it is written.
struct Row {
  std::string kind;
  std::vector<std::string> states; // 0/1 per node, model order
  std::optional<std::uint64_t> basin;
  std::optional<std::uint64_t> reached; // sampled: runs that reached it
  // symbolic: its size and pattern (0/1 constant, * oscillating per node);
  // states then only when it is small.
  std::optional<double> size;
  std::string pattern;
};

// A count exact as a JSON number: whole below 2^53, else a double.
nlohmann::json countJson(double n) {
  if (n < 9007199254740992.0)
    return static_cast<std::uint64_t>(n);
  return n;
}

std::string countText(double n) {
  std::ostringstream s;
  if (n < 9007199254740992.0)
    s << std::fixed << std::setprecision(0) << n;
  else
    s << std::setprecision(6) << n;
  return s.str();
}

struct Listing {
  std::string method; // exact, steady, samples, symbolic
  double symbolicStarts = 0;
  std::vector<Row> rows;
  std::uint64_t starts = 0;   // exact: start states; samples: runs
  std::uint64_t unsettled = 0;
  bool complete = true;
  std::vector<std::string> caveats; // said in the header
};

std::string kindOf(Scheme s, std::size_t size) {
  if (size == 1)
    return "steady";
  return s == Scheme::Sync ? "cycle" : "complex";
}

std::string fraction(std::uint64_t k, std::uint64_t n) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(4) << static_cast<double>(k) / static_cast<double>(n);
  return s.str();
}

std::string intervalText(std::uint64_t k, std::uint64_t n) {
  analysis::Interval i = analysis::clopperPearson(k, n, confidence);
  std::ostringstream s;
  s << std::fixed << std::setprecision(4) << "[" << i.low << ", " << i.high << "]";
  return s.str();
}

void writeJson(const engine::Network &net, const AttractorRequest &r, const Listing &l,
               std::ostream &out) {
  nlohmann::json head;
  head["nodes"] = nlohmann::json::array();
  for (const engine::Node &node : net.nodes)
    head["nodes"].push_back(node.name);
  head["scheme"] = engine::schemeName(r.scheme);
  head["fixed"] = nlohmann::json::object();
  for (const auto &[node, value] : r.fixed)
    head["fixed"][node] = value == "1" ? 1 : 0;
  head["initial"] = nlohmann::json::object();
  for (const auto &[node, value] : r.initial)
    if (value == "random")
      head["initial"][node] = value;
    else
      head["initial"][node] = value == "1" ? 1 : 0;
  head["method"] = l.method;
  head["complete"] = l.complete;
  if (l.method == "samples") {
    head["samples"] = l.starts;
    head["seed"] = r.seed;
    head["unsettled"] = l.unsettled;
    head["confidence"] = confidence;
    head["interval"] = "Clopper-Pearson";
  } else if (l.method == "exact") {
    head["starts"] = l.starts;
  } else if (l.method == "symbolic") {
    head["starts"] = countJson(l.symbolicStarts);
  }
  out << head.dump() << std::endl;
  for (std::size_t i = 0; i < l.rows.size(); ++i) {
    const Row &row = l.rows[i];
    nlohmann::json a;
    a["index"] = i + 1;
    a["kind"] = row.kind;
    if (row.size) {
      a["size"] = countJson(*row.size);
      a["constant"] = nlohmann::json::object();
      for (std::size_t n = 0; n < net.nodes.size(); ++n)
        if (row.pattern[n] != '*')
          a["constant"][net.nodes[n].name] = row.pattern[n] == '1' ? 1 : 0;
      if (!row.states.empty())
        a["states"] = row.states;
    } else {
      a["size"] = row.states.size();
      a["states"] = row.states;
    }
    if (row.basin)
      a["basin"] = *row.basin;
    if (row.reached) {
      a["reached"] = *row.reached;
      a["fraction"] = static_cast<double>(*row.reached) / static_cast<double>(l.starts);
      analysis::Interval iv = analysis::clopperPearson(*row.reached, l.starts, confidence);
      a["interval"] = {iv.low, iv.high};
    }
    out << a.dump() << std::endl;
  }
}

void writeTable(const engine::Network &net, const AttractorRequest &r, const Listing &l,
                std::ostream &out) {
  out << "smc attractors: " << r.source;
  auto conditions = [&out](const char *title,
                           const std::vector<std::pair<std::string, std::string>> &list) {
    for (std::size_t i = 0; i < list.size(); ++i)
      out << (i == 0 ? std::string(", ") + title + " " : std::string(" ")) << list[i].first << "="
          << list[i].second;
  };
  conditions("fixed", r.fixed);
  conditions("initial", r.initial);
  out << ", scheme " << engine::schemeName(r.scheme) << ", ";
  if (l.method == "exact")
    out << "exact, " << l.starts << " start state" << (l.starts == 1 ? "" : "s");
  else if (l.method == "steady")
    out << "steady states by SAT";
  else if (l.method == "symbolic")
    out << "symbolic, " << countText(l.symbolicStarts) << " start state"
        << (l.symbolicStarts == 1 ? "" : "s");
  else
    out << l.starts << " sampled runs (seed " << r.seed << "), " << confidence * 100
        << "% Clopper-Pearson intervals";
  out << ": " << l.rows.size() << " attractor" << (l.rows.size() == 1 ? "" : "s") << std::endl;
  for (const std::string &c : l.caveats)
    out << "note: " << c << std::endl;

  const bool sampled = l.method == "samples";
  std::vector<std::string> head{"#", "kind", "size", sampled ? "fraction" : "basin"};
  if (sampled)
    head.push_back("interval");
  std::vector<std::vector<std::string>> cells;
  for (std::size_t i = 0; i < l.rows.size(); ++i) {
    const Row &row = l.rows[i];
    std::vector<std::string> c{std::to_string(i + 1), row.kind,
                               row.size ? countText(*row.size) : std::to_string(row.states.size())};
    if (sampled) {
      c.push_back(fraction(*row.reached, l.starts));
      c.push_back(intervalText(*row.reached, l.starts));
    } else {
      c.push_back(row.basin ? std::to_string(*row.basin) : "-");
    }
    cells.push_back(std::move(c));
  }
  std::vector<std::size_t> width;
  for (const std::string &h : head)
    width.push_back(h.size());
  for (const auto &c : cells)
    for (std::size_t k = 0; k < c.size(); ++k)
      width[k] = std::max(width[k], c[k].size());
  const bool wide = net.nodes.size() > widestTable;
  auto lead = [&](std::ostream &o, const std::vector<std::string> &c) {
    for (std::size_t k = 0; k < width.size(); ++k) {
      // Numbers to the right, words to the left.
      const bool left = k == 1;
      o << (k ? "  " : "") << (left ? std::left : std::right) << std::setw(static_cast<int>(width[k]))
        << (k < c.size() ? c[k] : "");
    }
    o << std::right;
  };
  lead(out, head);
  if (wide) {
    out << "  active nodes";
  } else {
    for (const engine::Node &node : net.nodes)
      out << "  " << node.name;
  }
  out << std::endl;
  for (std::size_t i = 0; i < l.rows.size(); ++i) {
    if (l.rows[i].states.empty() && l.rows[i].size) {
      // Too large to list: its constant nodes, '*' for the oscillating ones.
      const std::string &p = l.rows[i].pattern;
      lead(out, cells[i]);
      if (wide) {
        out << " ";
        bool any = false;
        for (std::size_t n = 0; n < net.nodes.size(); ++n)
          if (p[n] == '1') {
            out << " " << net.nodes[n].name;
            any = true;
          }
        if (!any)
          out << " (none)";
        out << "; oscillating:";
        for (std::size_t n = 0; n < net.nodes.size(); ++n)
          if (p[n] == '*')
            out << " " << net.nodes[n].name;
      } else {
        for (std::size_t n = 0; n < net.nodes.size(); ++n)
          out << "  " << std::left << std::setw(static_cast<int>(net.nodes[n].name.size())) << p[n]
              << std::right;
      }
      out << std::endl;
      continue;
    }
    for (std::size_t s = 0; s < l.rows[i].states.size(); ++s) {
      lead(out, s == 0 ? cells[i] : std::vector<std::string>{});
      const std::string &state = l.rows[i].states[s];
      if (wide) {
        out << " ";
        bool any = false;
        for (std::size_t n = 0; n < net.nodes.size(); ++n)
          if (state[n] == '1') {
            out << " " << net.nodes[n].name;
            any = true;
          }
        if (!any)
          out << " (none)";
      } else {
        for (std::size_t n = 0; n < net.nodes.size(); ++n)
          out << "  " << std::left << std::setw(static_cast<int>(net.nodes[n].name.size()))
              << state[n] << std::right;
      }
      out << std::endl;
    }
  }
  if (sampled && l.unsettled)
    out << l.unsettled << " of " << l.starts
        << " runs did not settle in an attractor within the step and --max-states bounds"
        << std::endl;
}

std::string stateText(const std::vector<std::uint8_t> &s) {
  std::string t;
  for (std::uint8_t v : s)
    t += v ? '1' : '0';
  return t;
}

} // namespace

CLI::App *addAttractors(CLI::App &app, AttractorsOptions &o) {
  CLI::App *cmd = app.add_subcommand(
      "attractors", "List the attractors of the model's noise-free dynamics and their basins");
  addModelArgument(*cmd, o.model);
  addConditions(*cmd, o.model);
  cmd->add_option_function<std::string>(
         "--scheme",
         [&o](const std::string &v) {
           Scheme scheme;
           if (engine::parseScheme(v, scheme))
             o.scheme = scheme;
         },
         "update scheme (default: the model's @scheme, else sync)")
      ->check(CLI::IsMember(engine::schemeNames()));
  cmd->add_option_function<std::uint64_t>(
         "--samples", [&o](const std::uint64_t &v) { o.samples = v; },
         "sample N runs from random start states instead of the exact search")
      ->transform(decimal())
      ->check(range(1, maxSeed, "2^63-1"));
  addSeedOption(*cmd, o.seed,
                "seed of the sampled runs (default: a fresh seed, shown)");
  cmd->add_option_function<std::uint64_t>(
         "--max-states", [&o](const std::uint64_t &v) { o.maxStates = v; },
         "states a sampled run's reachable set may hold, and steady states listed (default "
         "100000)")
      ->transform(decimal())
      ->check(range(1, 4294967295ull, "2^32-1"));
  cmd->add_option_function<std::uint64_t>(
         "--bdd-nodes", [&o](const std::uint64_t &v) { o.bddNodes = v; },
         "BDD nodes the symbolic search beyond the exact sizes may use (default 2^24 = 16777216, "
         "about 500 MB)")
      ->transform(decimal())
      ->check(range(1000, 2147483647ull, "2^31-1"));
  addThreadsOption(*cmd, o.threads, "threads");
  cmd->add_flag("--steady", o.steady, "only the steady states, by SAT, for networks of any size");
  cmd->add_flag("--json", o.json, "write JSON Lines: the nodes and scheme, then one line per attractor");
  return cmd;
}

int report(const engine::Network &net, const std::vector<engine::Init> &start,
           const AttractorRequest &r, std::ostream &out, std::ostream &note, std::string &error) {
  if (net.settings.noise || !net.settings.nodeNoise.empty())
    note << "smc: note: the model's noise is ignored: attractors are those of the noise-free "
            "dynamics"
         << std::endl;
  analysis::StateSpace space(net, start);
  Listing l;
  const std::size_t moving = space.moving().size();
  const unsigned exactLimit = r.scheme == Scheme::Sync     ? analysis::maxSyncMoving
                              : r.scheme == Scheme::Single ? analysis::maxSingleMoving
                                                           : analysis::maxAsyncMoving;
  const bool steady = r.steady;
  const bool symbolic = !steady && r.samples == 0 && moving > exactLimit;
  if (symbolic) {
    l.method = "symbolic";
    analysis::SymbolicOptions so;
    so.scheme = r.scheme;
    if (r.bddNodes)
      so.maxNodes = r.bddNodes;
    so.listStates = listedStates;
    so.nodesOption = "--bdd-nodes";
    analysis::SymbolicResult s = analysis::symbolicAttractors(net, start, so);
    if (s.error) {
      error = *s.error;
      return 1;
    }
    l.symbolicStarts = s.starts;
    for (const auto &a : s.attractors) {
      Row row{kindOf(r.scheme, a.size == 1 ? 1 : 2),
              a.states,
              std::nullopt,
              std::nullopt,
              std::nullopt,
              {}};
      row.size = a.size;
      row.pattern = a.pattern;
      l.rows.push_back(std::move(row));
    }
    l.caveats.push_back(std::to_string(moving) + " nodes can change, more than the exact " +
                        engine::schemeName(r.scheme) + " search takes (" +
                        std::to_string(exactLimit) +
                        "): every attractor found symbolically (BDDs), without basins");
    l.caveats.push_back("an attractor of more than " + std::to_string(listedStates) +
                        " states is shown by its constant nodes (* or oscillating: the nodes "
                        "that take both values)");
  } else if (steady) {
    l.method = "steady";
    analysis::SteadyResult s = analysis::steadyStates(net, space, r.maxStates);
    for (const auto &state : s.states)
      l.rows.push_back(
          Row{"steady", {stateText(state)}, std::nullopt, std::nullopt, std::nullopt, {}});
    l.complete = false;
    l.caveats.push_back("steady states only (every state with f(x) = x in which the nodes the start "
                        "states hold constant keep their values); cycles and complex attractors "
                        "are not covered");
    if (!s.complete)
      l.caveats.push_back("more steady states exist than --max-states (" +
                          std::to_string(r.maxStates) + ") lets through");
  } else if (r.samples > 0) {
    l.method = "samples";
    analysis::SampleOptions so;
    so.scheme = r.scheme;
    so.samples = r.samples;
    so.seed = r.seed;
    so.maxStates = r.maxStates;
    so.threads = r.threads;
    if (r.distribution) {
      so.offset = r.distribution->index;
      so.stride = r.distribution->processes;
    }
    analysis::SampleResult s = analysis::sampleAttractors(space, so);
    if (s.error) {
      error = *s.error;
      return 1;
    }
    if (r.distribution && r.distribution->processes > 1) {
      std::vector<analysis::SampleResult> parts;
      for (const auto &words : r.distribution->gather(toWords(s)))
        parts.push_back(fromWords(words));
      s = analysis::mergeSamples(parts);
    }
    l.starts = r.samples;
    l.unsettled = s.unsettled;
    l.complete = false;
    for (const auto &a : s.attractors) {
      Row row{kindOf(r.scheme, a.states.size()), {}, std::nullopt, a.reached, std::nullopt, {}};
      for (analysis::Code x : a.states)
        row.states.push_back(space.text(x));
      l.rows.push_back(std::move(row));
    }
    l.caveats.push_back("the list holds only the attractors the sampled runs reached: it may be "
                        "incomplete");
  } else if (r.scheme == Scheme::Sync) {
    l.method = "exact";
    analysis::SyncResult s = analysis::syncAttractors(space, r.threads);
    if (s.error) {
      error = *s.error;
      return 1;
    }
    l.starts = s.starts;
    for (const auto &a : s.attractors) {
      Row row{kindOf(r.scheme, a.cycle.size()), {}, a.basin, std::nullopt, std::nullopt, {}};
      for (analysis::Code x : a.cycle)
        row.states.push_back(space.text(x));
      l.rows.push_back(std::move(row));
    }
  } else {
    l.method = "exact";
    analysis::ExactSccResult s = analysis::exactTerminalSccs(space, r.scheme, r.threads);
    if (s.error) {
      error = *s.error;
      return 1;
    }
    l.starts = s.starts;
    for (const auto &a : s.sccs.attractors) {
      Row row{kindOf(r.scheme, a.size()), {}, std::nullopt, std::nullopt, std::nullopt, {}};
      for (analysis::Code x : a)
        row.states.push_back(space.text(x));
      l.rows.push_back(std::move(row));
    }
  }
  if (r.json)
    writeJson(net, r, l, out);
  else
    writeTable(net, r, l, out);
  return 0;
}

int attractors(const AttractorsOptions &o, const Distribution &d) {
  // Every process checks the inputs alike; the primary one says what failed.
  auto fail = [&d](const std::string &line) { return d.fail(line); };
  AttractorRequest r;
  r.distribution = &d;
  r.json = o.json;
  r.steady = o.steady;
  r.source = o.model.path;
  if (o.samples)
    r.samples = *o.samples;
  if (o.samples && o.steady)
    return fail("--steady and --samples exclude each other");
  if (o.seed) {
    if (!o.samples)
      return fail("--seed is for --samples");
    r.seed = *o.seed;
  } else if (d.primary) {
    r.seed = freshSeed();
  }
  r.seed = d.shareSeed(r.seed);
  if (o.maxStates)
    r.maxStates = *o.maxStates;
  if (o.bddNodes)
    r.bddNodes = *o.bddNodes;
  r.threads = o.threads ? *o.threads : defaultThreads();
  const std::optional<Scheme> scheme = o.scheme;
  engine::Network net;
  ModelRun conditioned;
  std::string error;
  if (!loadConditioned(o.model, net, conditioned, error))
    return fail(error);
  r.fixed = conditioned.fixed;
  r.initial = conditioned.initial;
  r.scheme = scheme ? *scheme : net.settings.scheme.value_or(Scheme::Sync);
  // A fixed node starts at its value, whatever its initial value was.
  std::vector<engine::Init> start = analysis::StateSpace::modelStarts(net);
  for (std::size_t i = 0; i < net.nodes.size(); ++i)
    if (net.nodes[i].fixed)
      start[i] = *net.nodes[i].fixed ? engine::Init::True : engine::Init::False;
  // Only the sampled runs are spread; the other processes take no part in
  // an exact search and write nothing.
  if (!d.primary && r.samples == 0)
    return 0;
  std::ostream none(nullptr);
  const int status =
      d.primary ? report(net, start, r, std::cout, std::cerr, error)
                : report(net, start, r, none, none, error);
  if (status != 0)
    return fail(error);
  return 0;
}

} // namespace smc::cli
