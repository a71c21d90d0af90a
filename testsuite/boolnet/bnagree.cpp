// Our side of the BoolNet agreement tests (run.sh drives it between the R
// scripts): reads a model with the format readers and compares its
// synchronous transitions and attractors with the tables BoolNet wrote,
// converts models for BoolNet to read back, checks that a model outside
// our semantics is refused, and measures how much of BoolNet's asynchronous
// complex attractor our async scheme visits at step boundaries.
//
//   bnagree table MODEL FORMAT TABLE all|some  our successor of every state listed
//   bnagree attractors MODEL FORMAT ATTR       attractors and basins
//   bnagree convert IN FROM OUT TO             write a model for BoolNet
//   bnagree refuse MODEL FORMAT                the reader must refuse it
//   bnagree async MODEL FORMAT STATES          the async scheme's visits
//   bnagree successors MODEL FORMAT            print the transition function
//   bnagree fixed MODEL FORMAT FIXED           BoolNet's fixed genes are held
//
// successors prints the synchronous transition function in a form that
// does not depend on the format: the node names sorted, then one line
// "STATE SUCCESSOR" per state over the sorted names, for every state up to
// 16 nodes and for 4096 states of a fixed pseudo-random sequence above
// (smc convert's end-to-end test compares it before and after a
// conversion). It reads .bn too, through the engine's reader.
//
// Tables name the genes on their first line; states are 0/1 strings in
// that order. "all" also checks that the table's states are exactly the
// initial states our model allows. Exit status 0 when everything agrees.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Attractors.h"
#include "BnReader.h"
#include "FastRandom.h"
#include "Formats.h"
#include "Program.h"
#include "Simulator.h"

using namespace smc::engine;
using namespace smc::engine::formats;

namespace {

int usage() {
  std::cerr << "usage: bnagree table|attractors|convert|refuse|async|successors ..." << std::endl;
  return 2;
}

bool load(const std::string &path, const std::string &format, Network &net) {
  std::optional<Format> f = formatFromName(format);
  if (!f) {
    std::cerr << "bnagree: unknown format '" << format << "'" << std::endl;
    return false;
  }
  formats::ReadResult r = readModelFile(path, *f);
  if (!r.ok()) {
    std::cerr << "bnagree: " << r.error->text() << std::endl;
    return false;
  }
  net = std::move(r.net);
  return true;
}

// A table file: the gene order, mapped onto our node indices, and the
// rows of words after it.
struct Table {
  std::vector<int> node; // node[j]: our index of the table's gene j
  std::vector<std::vector<std::string>> rows;
};

bool readTable(const std::string &path, const Network &net, Table &t) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) {
    std::cerr << "bnagree: cannot read " << path << std::endl;
    return false;
  }
  std::istringstream header(line);
  std::string name;
  std::set<int> seen;
  while (header >> name) {
    int i = net.indexOf(name);
    if (i < 0 || !seen.insert(i).second) {
      std::cerr << "bnagree: " << path << ": BoolNet's gene '" << name
                << "' is not a node of ours (or twice)" << std::endl;
      return false;
    }
    t.node.push_back(i);
  }
  if (t.node.size() != net.nodes.size()) {
    std::cerr << "bnagree: " << path << ": BoolNet has " << t.node.size() << " genes, we have "
              << net.nodes.size() << " nodes" << std::endl;
    return false;
  }
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> row;
    std::string w;
    while (words >> w)
      row.push_back(w);
    if (!row.empty())
      t.rows.push_back(row);
  }
  return true;
}

bool toState(const std::string &bits, const Table &t, std::vector<std::uint8_t> &state) {
  if (bits.size() != t.node.size())
    return false;
  state.assign(t.node.size(), 0);
  for (std::size_t j = 0; j < bits.size(); ++j) {
    if (bits[j] != '0' && bits[j] != '1')
      return false;
    state[static_cast<std::size_t>(t.node[j])] = bits[j] == '1';
  }
  return true;
}

std::string toBits(const std::vector<std::uint8_t> &state, const Table &t) {
  std::string out;
  for (int i : t.node)
    out += state[static_cast<std::size_t>(i)] ? '1' : '0';
  return out;
}

int table(const std::string &model, const std::string &format, const std::string &path, bool all) {
  Network net;
  Table t;
  if (!load(model, format, net) || !readTable(path, net, t))
    return 1;
  int bad = 0;
  std::set<StateCode> listed;
  for (const auto &row : t.rows) {
    std::vector<std::uint8_t> from, to;
    if (row.size() != 2 || !toState(row[0], t, from) || !toState(row[1], t, to)) {
      std::cerr << "bnagree: " << path << ": a malformed row" << std::endl;
      return 1;
    }
    listed.insert(encode(from));
    std::vector<std::uint8_t> ours = syncSuccessor(net, from);
    if (ours != to && ++bad <= 5)
      std::cerr << "from " << row[0] << " BoolNet goes to " << row[1] << ", we go to "
                << toBits(ours, t) << std::endl;
  }
  if (all) {
    // The states BoolNet enumerates are our initial states: its fixed
    // genes are our nodes with a set initial value.
    std::size_t free = 0;
    for (const Node &n : net.nodes)
      free += n.init == Init::Random;
    for (StateCode c : listed)
      for (std::size_t i = 0; i < net.nodes.size(); ++i)
        if (net.nodes[i].init != Init::Random &&
            ((c >> i) & 1U) != (net.nodes[i].init == Init::True ? 1U : 0U)) {
          std::cerr << "BoolNet lists a state where '" << net.nodes[i].name
                    << "' differs from its initial value" << std::endl;
          return 1;
        }
    if (listed.size() != (std::size_t{1} << free)) {
      std::cerr << "BoolNet lists " << listed.size() << " states, we allow "
                << (std::size_t{1} << free) << std::endl;
      return 1;
    }
  }
  if (bad) {
    std::cerr << model << ": " << bad << " of " << t.rows.size() << " transitions differ"
              << std::endl;
    return 1;
  }
  std::cout << model << ": " << t.rows.size() << " synchronous transitions agree" << std::endl;
  return 0;
}

int attractors(const std::string &model, const std::string &format, const std::string &path) {
  Network net;
  Table t;
  if (!load(model, format, net) || !readTable(path, net, t))
    return 1;
  // Both sides as (cycle from its smallest code, basin), sorted.
  using Entry = std::pair<std::vector<StateCode>, std::uint64_t>;
  std::vector<Entry> theirs, ours;
  for (const auto &row : t.rows) {
    Entry e;
    e.second = std::stoull(row[0]);
    for (std::size_t k = 1; k < row.size(); ++k) {
      std::vector<std::uint8_t> s;
      if (!toState(row[k], t, s)) {
        std::cerr << "bnagree: " << path << ": a malformed state" << std::endl;
        return 1;
      }
      e.first.push_back(encode(s));
    }
    std::rotate(e.first.begin(), std::min_element(e.first.begin(), e.first.end()), e.first.end());
    theirs.push_back(e);
  }
  AttractorResult r = syncAttractors(net);
  if (r.error) {
    std::cerr << "bnagree: " << *r.error << std::endl;
    return 1;
  }
  for (const Attractor &a : r.attractors)
    ours.emplace_back(a.cycle, a.basin);
  std::sort(theirs.begin(), theirs.end());
  std::sort(ours.begin(), ours.end());
  if (theirs != ours) {
    std::cerr << model << ": BoolNet finds " << theirs.size() << " attractors, we find "
              << ours.size() << ":" << std::endl;
    for (const Entry &e : ours) {
      std::cerr << "  ours: basin " << e.second << ", " << e.first.size() << " states from "
                << toBits(decode(e.first[0], net.nodes.size()), t) << std::endl;
    }
    for (const Entry &e : theirs) {
      std::cerr << "  BoolNet: basin " << e.second << ", " << e.first.size() << " states from "
                << toBits(decode(e.first[0], net.nodes.size()), t) << std::endl;
    }
    return 1;
  }
  std::uint64_t states = 0;
  for (const Entry &e : ours)
    states += e.second;
  std::cout << model << ": " << ours.size() << " synchronous attractors with basins over " << states
            << " states agree" << std::endl;
  return 0;
}

int convertCmd(const std::string &in, const std::string &from, const std::string &out,
               const std::string &to) {
  ConvertOptions o;
  o.from = formatFromName(from);
  o.to = formatFromName(to);
  if (!o.from || !o.to)
    return usage();
  if (auto e = convert(in, out, o)) {
    std::cerr << "bnagree: " << e->text() << std::endl;
    return 1;
  }
  return 0;
}

int refuse(const std::string &model, const std::string &format) {
  std::optional<Format> f = formatFromName(format);
  if (!f)
    return usage();
  formats::ReadResult r = readModelFile(model, *f);
  if (r.ok()) {
    std::cerr << model << ": read, but it should have been refused" << std::endl;
    return 1;
  }
  std::cout << "refused: " << r.error->text() << std::endl;
  return 0;
}

// The states at step boundaries that our async scheme (every node once per
// step, in any order) reaches from one state: the states after updating
// every subset of nodes, built up one node at a time.
std::set<StateCode> asyncStep(const Network &net, StateCode start) {
  std::size_t n = net.nodes.size();
  std::vector<std::set<StateCode>> after(std::size_t{1} << n);
  after[0].insert(start);
  for (std::size_t mask = 0; mask < after.size(); ++mask)
    for (StateCode s : after[mask]) {
      std::vector<std::uint8_t> x = decode(s, n);
      for (std::size_t i = 0; i < n; ++i) {
        if ((mask >> i) & 1U)
          continue;
        std::vector<std::uint8_t> y = x;
        if (net.nodes[i].rule)
          y[i] = evaluate(*net.nodes[i].rule, x) ? 1 : 0;
        after[mask | (std::size_t{1} << i)].insert(encode(y));
      }
    }
  return after.back();
}

int async(const std::string &model, const std::string &format, const std::string &path) {
  Network net;
  Table t;
  if (!load(model, format, net) || !readTable(path, net, t))
    return 1;
  if (net.nodes.size() > 16) {
    std::cerr << "bnagree: async needs at most 16 nodes" << std::endl;
    return 1;
  }
  for (const auto &row : t.rows) {
    std::set<StateCode> attractor;
    for (const std::string &bits : row) {
      std::vector<std::uint8_t> s;
      if (!toState(bits, t, s))
        return 1;
      attractor.insert(encode(s));
    }
    std::map<StateCode, std::set<StateCode>> step;
    for (StateCode s : attractor) {
      step[s] = asyncStep(net, s);
      for (StateCode y : step[s])
        if (!attractor.count(y)) {
          std::cerr << "an async step leaves BoolNet's attractor" << std::endl;
          return 1;
        }
    }
    // Reachability over whole steps; the recurrent states are those that
    // every state they reach leads back to: the states visited in the long
    // run.
    std::map<StateCode, std::set<StateCode>> reach;
    for (StateCode s : attractor) {
      std::set<StateCode> seen;
      std::vector<StateCode> todo = {s};
      while (!todo.empty()) {
        StateCode x = todo.back();
        todo.pop_back();
        for (StateCode y : step[x])
          if (seen.insert(y).second)
            todo.push_back(y);
      }
      reach[s] = seen;
    }
    std::size_t recurrent = 0;
    for (StateCode s : attractor) {
      bool back = reach[s].count(s) > 0;
      for (StateCode y : reach[s])
        back = back && reach[y].count(s) > 0;
      recurrent += back;
    }
    std::cout << model << ": BoolNet's asynchronous complex attractor has " << attractor.size()
              << " states; our async scheme visits " << recurrent
              << " of them at step boundaries in the long run" << std::endl;
  }
  return 0;
}

int successors(const std::string &path, const std::string &format) {
  Network net;
  if (!load(path, format, net))
    return 1;
  std::vector<int> order(net.nodes.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = static_cast<int>(i);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return net.nodes[a].name < net.nodes[b].name; });
  for (int i : order)
    std::cout << net.nodes[i].name << (i == order.back() ? "\n" : " ");
  const std::size_t n = order.size();
  const bool every = n <= 16;
  const std::uint64_t count = every ? std::uint64_t{1} << n : 4096;
  // A 64-bit linear congruential sequence (Knuth's MMIX constants), the
  // same for every file, so that equal functions print equal lines.
  std::uint64_t x = 12345;
  std::vector<std::uint8_t> state(n);
  std::string line;
  for (std::uint64_t k = 0; k < count; ++k) {
    for (std::size_t j = 0; j < n; ++j) {
      if (every) {
        state[static_cast<std::size_t>(order[j])] = (k >> j) & 1;
      } else {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        state[static_cast<std::size_t>(order[j])] = (x >> 63) & 1;
      }
    }
    std::vector<std::uint8_t> next = syncSuccessor(net, state);
    line.clear();
    for (int i : order)
      line += static_cast<char>('0' + state[static_cast<std::size_t>(i)]);
    line += ' ';
    for (int i : order)
      line += static_cast<char>('0' + next[static_cast<std::size_t>(i)]);
    std::cout << line << '\n';
  }
  return std::cout.flush() ? 0 : 1;
}

// FIXED lists BoolNet's fixed genes, "GENE VALUE" per line (fixGenes).
// Exactly those nodes must be held, at that value with that constant rule,
// and a noisy run (every node flips with probability 0.5 per step) must
// leave them at it while the others move.
int fixed(const std::string &model, const std::string &format, const std::string &path) {
  Network net;
  if (!load(model, format, net))
    return 1;
  std::map<std::string, int> want;
  std::ifstream in(path);
  std::string gene;
  int value;
  while (in >> gene >> value)
    want[gene] = value;
  if (want.empty()) {
    std::cerr << "bnagree: " << path << " names no fixed gene" << std::endl;
    return 1;
  }
  int bad = 0;
  for (const Node &n : net.nodes) {
    auto it = want.find(n.name);
    if (it == want.end()) {
      if (n.held && ++bad)
        std::cerr << model << ": '" << n.name << "' is held but BoolNet does not fix it"
                  << std::endl;
      continue;
    }
    Init init = it->second ? Init::True : Init::False;
    if (!n.held || n.init != init || !n.rule || n.rule->op != Expr::Op::Const ||
        n.rule->value != (it->second == 1)) {
      std::cerr << model << ": '" << n.name << "' is not held at " << it->second << std::endl;
      ++bad;
    }
  }
  RunSettings run;
  run.steps = 1000;
  run.noise.assign(net.nodes.size(), 0.5);
  Program program(net, run);
  Simulator sim(program);
  FastRandom rng(14);
  std::vector<std::uint8_t> first;
  std::size_t moved = 0;
  sim.run(rng, [&](std::uint64_t t, const std::uint8_t *s) {
    if (t == 0)
      first.assign(s, s + net.nodes.size());
    for (std::size_t i = 0; i < net.nodes.size(); ++i) {
      if (s[i] == first[i])
        continue;
      if (net.nodes[i].held) {
        if (++bad <= 5)
          std::cerr << model << ": noise flipped the held '" << net.nodes[i].name << "' at step "
                    << t << std::endl;
      } else {
        ++moved;
      }
    }
    return true;
  });
  if (moved == 0) {
    std::cerr << model << ": no node moved under noise" << std::endl;
    return 1;
  }
  if (bad)
    return 1;
  std::cout << model << ": " << want.size() << " fixed genes held under noise" << std::endl;
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 5 && a[0] == "table" && (a[4] == "all" || a[4] == "some"))
    return table(a[1], a[2], a[3], a[4] == "all");
  if (a.size() == 4 && a[0] == "attractors")
    return attractors(a[1], a[2], a[3]);
  if (a.size() == 5 && a[0] == "convert")
    return convertCmd(a[1], a[2], a[3], a[4]);
  if (a.size() == 3 && a[0] == "refuse")
    return refuse(a[1], a[2]);
  if (a.size() == 4 && a[0] == "async")
    return async(a[1], a[2], a[3]);
  if (a.size() == 4 && a[0] == "fixed")
    return fixed(a[1], a[2], a[3]);
  if (a.size() == 3 && a[0] == "successors")
    return successors(a[1], a[2]);
  return usage();
}
