// `smc attractors` (see FindAttractors.h), the front end of the attractors
// study (AttractorsStudy.h): the options checked, the model read with its
// conditions, the study run, and the attractors written as a table or as
// JSON Lines. Under smc_mpi only the sampled runs are spread; process 0
// writes the list.
#include "FindAttractors.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include <cstring>

#include "BinomialInterval.h"
#include "BnReader.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Model.h"
#include "Options.h"
#include "OutputFile.h"
#include "Plot.h"
#include "StateSpace.h"
#include "Status.h"
#include "TableWriter.h"

namespace smc::cli {

namespace analysis = smc::engine::analysis;
using engine::Scheme;

namespace {

// The confidence of the intervals of sampled fractions.
constexpr double confidence = attractorConfidence;
// Wider networks show each state as its active nodes.
constexpr std::size_t widestTable = 20;

// A count exact as a JSON number: whole below 2^53, else a double.
Cell countCell(double n) {
  // The test comes before the cast because a double of 2^64 or more has no std::uint64_t value,
  // and converting one is undefined behaviour.
  if (n < 9007199254740992.0)
    return Cell::of(static_cast<std::uint64_t>(n));
  return Cell::of(n);
}

// Text counterpart of countCell with the same bound: 1048576 prints whole, while 2^60 prints to
// six significant digits as 1.15292e+18.
std::string countText(double n) {
  std::ostringstream s;
  if (n < 9007199254740992.0)
    s << std::fixed << std::setprecision(0) << n;
  else
    s << std::setprecision(6) << n;
  return s.str();
}

std::string fraction(std::uint64_t k, std::uint64_t n) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(4) << static_cast<double>(k) / static_cast<double>(n);
  return s.str();
}

// Both ends are rounded to four decimals for reading, so a small positive lower end can print as
// 0.0000. writeJson passes on the unrounded ends instead.
std::string intervalText(std::uint64_t k, std::uint64_t n) {
  analysis::Interval i = analysis::clopperPearson(k, n, confidence);
  std::ostringstream s;
  s << std::fixed << std::setprecision(4) << "[" << i.low << ", " << i.high << "]";
  return s.str();
}

// Writes one head record, then one record per row of the listing. Which keys appear depends on the
// method and on the optional values a row carries, so a reader has to test for a key before using
// it.
void writeJson(const engine::Network &net, const AttractorRequest &r, const AttractorListing &l,
               std::ostream &out) {
  const TableWriter table(TableFormat::JsonLines);
  auto whole = [](std::uint64_t v) { return Cell::of(v); };
  std::vector<Cell> nodes;
  for (const engine::Node &node : net.nodes)
    nodes.push_back(Cell::of(node.name));
  std::vector<std::pair<std::string, Cell>> fixed, initial;
  // A fixed node is written as 0 or 1. An initial value has a third case, Random, which has no
  // number and is written as its shown text.
  for (const auto &[node, value] : r.fixed)
    fixed.emplace_back(node, whole(value == engine::Init::True ? 1 : 0));
  for (const auto &[node, value] : r.initial)
    initial.emplace_back(node, value == engine::Init::Random
                                   ? Cell::of(std::string(shownValue(value)))
                                   : whole(value == engine::Init::True ? 1 : 0));
  NamedRecord head{{{"nodes", Cell::list(nodes)},
                    {"scheme", Cell::of(std::string(engine::schemeName(r.scheme)))},
                    {"fixed", Cell::object(fixed)},
                    {"initial", Cell::object(initial)},
                    {"method", Cell::of(l.method)},
                    {"complete", Cell::number(l.complete ? "true" : "false")}}};
  // Methods "steady" and "trap-spaces" match no branch here, so their head has no count of starts.
  // The seed written is the resolved one, so a run whose seed was not given can still be repeated.
  if (l.method == "samples") {
    head.cells.insert(head.cells.end(), {{"samples", whole(l.starts)},
                                         {"seed", whole(r.seed)},
                                         {"unsettled", whole(l.unsettled)},
                                         {"confidence", Cell::of(confidence)},
                                         {"interval", Cell::of(std::string("Clopper-Pearson"))}});
  } else if (l.method == "exact") {
    head.cells.push_back({"starts", whole(l.starts)});
  } else if (l.method == "symbolic") {
    // The symbolic count of starts is held as a double, unlike l.starts, and so goes through
    // countCell.
    head.cells.push_back({"starts", countCell(l.symbolicStarts)});
  }
  out << table.line(head) << std::endl;
  for (std::size_t i = 0; i < l.rows.size(); ++i) {
    const AttractorRow &row = l.rows[i];
    std::vector<Cell> states;
    for (const std::string &state : row.states)
      states.push_back(Cell::of(state));
    // Counted from 1, so that the index matches the "#" column of the table and the column
    // headings of the drawing.
    NamedRecord a{{{"index", whole(i + 1)}, {"kind", Cell::of(row.kind)}}};
    // A row with a size also needs a pattern of one character per node, in the order of net.nodes:
    // '1' or '0' for a constant node, '*' for one that varies. Without a size, the number of
    // listed states is the size.
    if (row.size) {
      // Symbolic: the size, the constant nodes, and the states of a small one.
      std::vector<std::pair<std::string, Cell>> constant;
      // Varying nodes are left out of the object: the pattern "1*0" over nodes A, B, C gives A as
      // 1 and C as 0, with no entry for B.
      for (std::size_t n = 0; n < net.nodes.size(); ++n)
        if (row.pattern[n] != '*')
          constant.emplace_back(net.nodes[n].name, whole(row.pattern[n] == '1' ? 1 : 0));
      a.cells.push_back({"size", countCell(*row.size)});
      a.cells.push_back({"constant", Cell::object(constant)});
      if (!row.states.empty())
        a.cells.push_back({"states", Cell::list(states)});
    } else {
      a.cells.push_back({"size", whole(row.states.size())});
      a.cells.push_back({"states", Cell::list(states)});
    }
    if (row.basin)
      a.cells.push_back({"basin", whole(*row.basin)});
    if (row.reached) {
      a.cells.push_back({"reached", whole(*row.reached)});
      // The divisor is the number of runs started, unsettled ones included. With 100 runs of which
      // 5 did not settle, the fractions add up to 0.95, not 1.
      a.cells.push_back({"fraction", Cell::of(static_cast<double>(*row.reached) /
                                              static_cast<double>(l.starts))});
      analysis::Interval iv = analysis::clopperPearson(*row.reached, l.starts, confidence);
      a.cells.push_back({"interval", Cell::list({Cell::of(iv.low), Cell::of(iv.high)})});
    }
    out << table.line(a) << std::endl;
  }
}

// Prints the summary line and the notes, then builds the leading cells of all rows before printing
// a row, because the column widths depend on the longest cell of each column.
void writeTable(const engine::Network &net, const AttractorRequest &r, const AttractorListing &l,
                std::ostream &out) {
  out << "smc attractors: " << r.source;
  // Writes nothing for an empty list. Otherwise the title stands before the first condition alone
  // and the others follow after a space, giving one comma-separated clause per list.
  auto conditions = [&out](const char *title, const std::vector<Condition> &list) {
    for (std::size_t i = 0; i < list.size(); ++i)
      out << (i == 0 ? std::string(", ") + title + " " : std::string(" ")) << list[i].node << "="
          << shownValue(list[i].value);
  };
  conditions("fixed", r.fixed);
  conditions("initial", r.initial);
  out << ", scheme " << engine::schemeName(r.scheme) << ", ";
  if (l.method == "exact")
    out << "exact, " << l.starts << " start state" << (l.starts == 1 ? "" : "s");
  else if (l.method == "steady")
    out << "steady states by SAT";
  else if (l.method == "trap-spaces")
    out << "minimal trap spaces by SAT";
  else if (l.method == "symbolic")
    out << "symbolic, " << countText(l.symbolicStarts) << " start state"
        << (l.symbolicStarts == 1 ? "" : "s");
  else
    out << l.starts << " sampled runs (seed " << r.seed << "), " << confidence * 100
        << "% Clopper-Pearson intervals";
  // Steady states by SAT leave cycles and complex attractors out: the count is of steady states.
  const bool traps = l.method == "trap-spaces";
  out << ": " << l.rows.size()
      << (l.method == "steady" ? " steady state"
          : traps              ? " trap space"
                               : " attractor")
      << (l.rows.size() == 1 ? "" : "s") << std::endl;
  for (const std::string &c : l.caveats)
    out << "note: " << c << std::endl;

  const bool sampled = l.method == "samples";
  std::vector<std::string> head{"#", "kind", "size"};
  // A trap space has neither basin nor fraction, so its table keeps three leading columns. The
  // head and the cells built below must make the same choice: width has one entry per heading, and
  // a row with more cells would index past its end.
  if (!traps)
    head.push_back(sampled ? "fraction" : "basin");
  if (sampled)
    head.push_back("interval");
  std::vector<std::vector<std::string>> cells;
  for (std::size_t i = 0; i < l.rows.size(); ++i) {
    const AttractorRow &row = l.rows[i];
    std::vector<std::string> c{std::to_string(i + 1), row.kind,
                               row.size ? countText(*row.size) : std::to_string(row.states.size())};
    if (sampled) {
      // Every row of a sampled listing must have reached set, since it is read here without a
      // test.
      c.push_back(fraction(*row.reached, l.starts));
      c.push_back(intervalText(*row.reached, l.starts));
    } else if (!traps) {
      // The dash stands for a basin that the listing does not give, which is different from a
      // basin of 0.
      c.push_back(row.basin ? std::to_string(*row.basin) : "-");
    }
    cells.push_back(std::move(c));
  }
  // Widths start from the headings, so the heading line is laid out properly even when the listing
  // has no rows.
  std::vector<std::size_t> width;
  for (const std::string &h : head)
    width.push_back(h.size());
  for (const auto &c : cells)
    for (std::size_t k = 0; k < c.size(); ++k)
      width[k] = std::max(width[k], c[k].size());
  // With 20 nodes each still has its own 0/1 column; from 21 on, a line names its active nodes
  // instead.
  const bool wide = net.nodes.size() > widestTable;
  // Loops over the widths, not over c, so an empty c still prints blanks of the full width. The
  // state lines after an attractor's first one rely on this to stay aligned.
  auto lead = [&](std::ostream &o, const std::vector<std::string> &c) {
    for (std::size_t k = 0; k < width.size(); ++k) {
      // Numbers to the right, words to the left.
      const bool left = k == 1;
      o << (k ? "  " : "") << (left ? std::left : std::right)
        << std::setw(static_cast<int>(width[k])) << (k < c.size() ? c[k] : "");
    }
    // std::setw lasts for one insertion, but std::left and std::right stay on the stream, so the
    // alignment is put back for whatever is printed next.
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
    // Both conditions are needed: a row with a size whose states were listed as well goes on to
    // the state loop below, and its pattern is not printed.
    if (l.rows[i].states.empty() && l.rows[i].size) {
      // Too large to list: its constant nodes, '*' for the oscillating ones.
      const std::string &p = l.rows[i].pattern;
      lead(out, cells[i]);
      if (wide) {
        out << " ";
        bool any = false;
        // Nodes constant at 0 are shown by their absence. For the pattern "1*0" over A, B, C the
        // line reads "A; oscillating: B", which leaves C as off.
        for (std::size_t n = 0; n < net.nodes.size(); ++n)
          if (p[n] == '1') {
            out << " " << net.nodes[n].name;
            any = true;
          }
        // Without this word, a pattern with no node constantly on would look like a missing entry.
        if (!any)
          out << " (none)";
        out << (traps ? "; free:" : "; oscillating:");
        for (std::size_t n = 0; n < net.nodes.size(); ++n)
          if (p[n] == '*')
            out << " " << net.nodes[n].name;
      } else {
        // Each character is padded to the length of its node's name, which is the width the
        // heading line gave that column.
        for (std::size_t n = 0; n < net.nodes.size(); ++n)
          out << "  " << std::left << std::setw(static_cast<int>(net.nodes[n].name.size())) << p[n]
              << std::right;
      }
      out << std::endl;
      continue;
    }
    // One line per state, with the index, kind and size on the first alone: a cycle of two states
    // takes two lines, the second starting with blanks.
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

// The listing as a picture: one column per attractor (or trap space), one
// row per node, each cell on (dark), off (light) or oscillating / free
// (orange); above each column its index and its basin's share of the
// start states, its sampled fraction, or its size.
std::string drawing(const engine::Network &net, const AttractorListing &l) {
  // The top margin holds the two label lines above each column, at 22 and 8 units over the cells;
  // the 40 units added below the cells hold the legend.
  constexpr double cell = 18, left = 12, top = 44;
  double nameWidth = 0;
  // Text width is estimated at 7 units a character, so the space left of the columns grows with
  // the longest node name.
  for (const engine::Node &node : net.nodes)
    nameWidth = std::max(nameWidth, 7.0 * static_cast<double>(node.name.size()));
  const double x0 = left + nameWidth + 8;
  const double columnWidth = 3 * cell;
  const double width = x0 + columnWidth * static_cast<double>(l.rows.size()) + left;
  const double height = top + cell * static_cast<double>(net.nodes.size()) + 40;
  plot::Document doc(width, height);
  for (std::size_t n = 0; n < net.nodes.size(); ++n)
    doc.text(x0 - 6, top + cell * (static_cast<double>(n) + 0.7), net.nodes[n].name, "end");
  for (std::size_t i = 0; i < l.rows.size(); ++i) {
    const AttractorRow &row = l.rows[i];
    std::string pattern = row.pattern;
    // A row without a pattern gets one by comparing its states: 110 and 100 give "1*0". A '*' once
    // set stays, because it equals neither '0' nor '1' in a later state. Steady states keep their
    // single state unchanged.
    if (pattern.empty() && !row.states.empty()) {
      pattern = row.states[0];
      for (const std::string &s : row.states)
        for (std::size_t n = 0; n < s.size(); ++n)
          if (s[n] != pattern[n])
            pattern[n] = '*';
    }
    const double x = x0 + columnWidth * static_cast<double>(i);
    std::string above;
    // The basin is preferred, then the sampled share, then the size. Testing l.starts keeps the
    // division in fraction() from having a zero divisor.
    if (row.basin && l.starts)
      above = fraction(*row.basin, l.starts);
    else if (row.reached && l.starts)
      above = fraction(*row.reached, l.starts);
    else
      above = countText(row.size ? *row.size : static_cast<double>(row.states.size())) + " states";
    // Opens a group that the doc.end() after the cells closes; the two must stay paired for each
    // column.
    doc.begin("attractor", row.kind + " " + std::to_string(i + 1));
    doc.text(x + columnWidth / 2, top - 22, "#" + std::to_string(i + 1), "middle");
    doc.text(x + columnWidth / 2, top - 8, above, "middle", 10);
    // The bound on pattern.size() means that a row with neither pattern nor states gets its labels
    // but no cells.
    for (std::size_t n = 0; n < net.nodes.size() && n < pattern.size(); ++n) {
      const char v = pattern[n];
      doc.rect(x + 4, top + cell * static_cast<double>(n), columnWidth - 8, cell - 2,
               v == '1'   ? "#1f4e79"
               : v == '0' ? "#e6e6e6"
                          : "#f0a030",
               "none", 1,
               net.nodes[n].name + (v == '1'   ? " on"
                                    : v == '0' ? " off"
                                               : " oscillating"));
    }
    doc.end();
  }
  const double y = top + cell * static_cast<double>(net.nodes.size()) + 20;
  doc.rect(left, y - 10, 12, 12, "#1f4e79");
  doc.text(left + 16, y, "on");
  doc.rect(left + 50, y - 10, 12, 12, "#e6e6e6");
  doc.text(left + 66, y, "off");
  doc.rect(left + 100, y - 10, 12, 12, "#f0a030");
  doc.text(left + 116, y, l.method == "trap-spaces" ? "free" : "oscillating");
  return doc.finish();
}

} // namespace

// The callbacks below keep references to o and run during parsing, so o must outlive app's parse.
// In the command table, the shared options value held by tableRow ensures that.
CLI::App *addAttractors(CLI::App &app, AttractorsOptions &o) {
  CLI::App *cmd = app.add_subcommand(
      "attractors", "List the attractors of the model's noise-free dynamics and their basins");
  addModelArgument(*cmd, o.model);
  addConditions(*cmd, o.model);
  o.model.oneStart = true;
  cmd->add_option_function<std::string>(
         "--scheme",
         [&o](const std::string &v) {
           // The IsMember check has already refused unknown names. Were parseScheme to fail all
           // the same, o.scheme would stay unset and the model's scheme would apply.
           Scheme scheme;
           if (engine::parseScheme(v, scheme))
             o.scheme = scheme;
         },
         "update scheme (default: the model's @scheme, else sync)")
      ->check(CLI::IsMember(engine::schemeNames()));
  // CLI11 puts a transform ahead of the checks, so range() sees the text as decimal() leaves it.
  // The lower bound of 1 matters: a request with 0 samples means that no sampling was asked for.
  cmd->add_option_function<std::uint64_t>(
         "--samples", [&o](const std::uint64_t &v) { o.samples = v; },
         "sample N runs from random start states instead of the exact search")
      ->transform(decimal())
      ->check(range(1, maxSeed, "2^63-1"));
  addSeedOption(*cmd, o.seed, "seed of the sampled runs (default: a fresh seed, shown)");
  cmd->add_option_function<std::uint64_t>(
         "--max-states", [&o](const std::uint64_t &v) { o.maxStates = v; },
         "states a sampled run's reachable set may hold, steady states listed, and attractor "
         "states an exact sync search lists (default 100000)")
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
  cmd->add_option_function<std::string>(
      "--svg", [&o](const std::string &v) { o.svg = v; },
      "also draw the attractors as SVG into FILE: a column each, a row per node");
  cmd->add_flag("--states", o.states,
                "list every state of every attractor (symbolic: up to --max-states each); "
                "else one of more than 16 states is its constant and oscillating nodes");
  cmd->add_flag("--trap-spaces", o.trapSpaces,
                "the minimal trap spaces, by SAT, for networks of any size (at most --max-states)");
  cmd->add_flag("--json", o.json,
                "write JSON Lines: the nodes and scheme, then one line per attractor");
  return cmd;
}

// Turns the parsed options into the study's request, with conflicting options refused before the
// model is read. On false, error holds the message and r is partly filled, so it must not be used.
// r keeps a pointer to d, which has to outlive it.
bool attractorsRequest(const AttractorsOptions &o, const Distribution &d, AttractorRequest &r,
                       engine::Network &net, std::vector<engine::Init> &start, std::string &error) {
  r.distribution = &d;
  r.steady = o.steady;
  r.source = o.model.path;
  // Options left out keep the defaults of AttractorRequest; the same holds for --max-states and
  // --bdd-nodes below.
  if (o.samples)
    r.samples = *o.samples;
  if (o.samples && o.steady) {
    error = "--steady and --samples exclude each other";
    return false;
  }
  // At most one of the other two can be set here, as the pair was refused above, so the message
  // names the right one.
  if (o.trapSpaces && (o.steady || o.samples)) {
    error = std::string("--trap-spaces and ") + (o.steady ? "--steady" : "--samples") +
            " exclude each other";
    return false;
  }
  r.trapSpaces = o.trapSpaces;
  r.allStates = o.states;
  // Refused and not ignored, as a seed would have no effect on a search that draws no runs.
  if (o.seed && !o.samples) {
    error = "--seed is for --samples";
    return false;
  }
  r.seed = resolveSeed(o.seed, d);
  if (o.maxStates)
    r.maxStates = *o.maxStates;
  if (o.bddNodes)
    r.bddNodes = *o.bddNodes;
  r.threads = resolveThreads(o.threads);
  ModelRun conditioned;
  if (!loadConditioned(o.model, net, conditioned, error))
    return false;
  r.fixed = conditioned.fixed;
  r.initial = conditioned.initial;
  // Must follow loadConditioned, which fills net: the model's own scheme is read from its
  // settings, and Sync applies if neither it nor the option gives one.
  r.scheme = o.scheme ? *o.scheme : net.settings.scheme.value_or(Scheme::Sync);
  // A fixed node starts at its value, whatever its initial value was.
  start = analysis::StateSpace::modelStarts(net);
  // The first test asks whether the node is fixed at all, the second at which value. A node fixed
  // at 0 passes the first and starts as False; an unfixed one keeps the start from modelStarts.
  for (std::size_t i = 0; i < net.nodes.size(); ++i)
    if (net.nodes[i].fixed)
      start[i] = *net.nodes[i].fixed ? engine::Init::True : engine::Init::False;
  return true;
}

// Checks the input, runs the study, writes the drawing if asked for, and prints the listing last.
// Standard output therefore stays empty when an earlier step fails.
int attractors(const AttractorsOptions &o, const Distribution &d) {
  // Every process checks the inputs alike; the primary one says what failed.
  AttractorRequest r;
  engine::Network net;
  std::vector<engine::Init> start;
  std::string error;
  if (!attractorsRequest(o, d, r, net, start, error))
    return d.fail(error);
  // Only the sampled runs are spread; the other processes take no part in
  // an exact search and write nothing.
  if (!d.primary && r.samples == 0)
    return 0;
  AttractorListing listing;
  // In a sampled run the other processes must make this call too, since the runs are spread over
  // them. They then leave with its status, before any output.
  const bool found = findAttractors(net, start, r, listing, error);
  if (!d.primary)
    return found ? 0 : d.fail(error);
  // Notes go to standard error, so they do not mix with the JSON Lines, and they are printed even
  // if the search failed, ahead of its error.
  for (const std::string &note : listing.notes)
    std::cerr << "smc: note: " << note << std::endl;
  if (!found)
    return d.fail(error);
  OutputFile svgFile;
  if (o.svg) {
    // Used inside this block alone, where o.svg is known to hold a path.
    auto svgError = [&o, &d](int e) {
      return d.fail("cannot write drawing '" + *o.svg + "': " + std::strerror(e));
    };
    if (int e = svgFile.open(*o.svg))
      return svgError(e);
    svgFile.write(drawing(net, listing));
    // close() is tested before commit() puts the new file in place, so a drawing that could not be
    // completed does not replace an existing one.
    if (int e = svgFile.close())
      return svgError(e);
    if (int e = svgFile.commit())
      return svgError(e);
  }
  if (o.json)
    writeJson(net, r, listing, std::cout);
  else
    writeTable(net, r, listing, std::cout);
  return 0;
}

} // namespace smc::cli

// Its row of the command table (Commands.h).
namespace smc::cli {
namespace {
// Order 40 places the command after convert (20) and before compare (60) in the help, while clause
// order 50 puts its clause after both of theirs. The final true makes smc_mpi declare it as well,
// although an exact search runs in the primary process alone. The lambda captures nothing, as it
// must to convert to the plain function pointer make.
const CommandRegistration attractorsRow{
    {40, 50, "attractors lists the attractors of its noise-free dynamics",
     [] { return tableRow("attractors", addAttractors, attractors, true); }}};
} // namespace
} // namespace smc::cli
