// Network: a Boolean network as every model reader produces it and every
// writer, compiler and cross-check consumes it. Nodes keep the order of
// their initial values (the trace's column order); rules are expression
// trees over node indices. Settings are what a model file may say about a
// run (horizon, update scheme, noise); a format that cannot carry them
// leaves them unset.
#ifndef SMC_ENGINE_NETWORK_H
#define SMC_ENGINE_NETWORK_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace smc::engine {

// A rule's right-hand side. Const holds value; Var holds the node index
// var; Not has one argument; And and Or have two or more.
struct Expr {
  enum class Op : std::uint8_t { Const, Var, Not, And, Or };
  Op op = Op::Const;
  bool value = false;
  int var = -1;
  std::vector<Expr> args;

  static Expr constant(bool v) { Expr e; e.op = Op::Const; e.value = v; return e; }
  static Expr variable(int i) { Expr e; e.op = Op::Var; e.var = i; return e; }
};

enum class Init : std::uint8_t { False, True, Random };

enum class Scheme : std::uint8_t { Sync, Async, Single };

// Every scheme with its name, in the order messages list them (the one
// place that names a scheme: parseScheme, schemeName, schemeNames and
// schemeChoices read it), and whether a state has one successor (its
// attractors other than steady states are then cycles, else complex ones).
struct SchemeRow {
  Scheme scheme;
  const char *name;
  bool deterministic;
};
inline constexpr SchemeRow schemeRows[] = {{Scheme::Sync, "sync", true},
                                           {Scheme::Async, "async", false},
                                           {Scheme::Single, "single", false}};

// The row of a scheme.
inline const SchemeRow &schemeRow(Scheme scheme) {
  for (const SchemeRow &row : schemeRows)
    if (row.scheme == scheme)
      return row;
  return schemeRows[0];
}

struct Node {
  std::string name;
  Init init = Init::Random;
  // No rule: the node keeps its value (an input).
  std::optional<Expr> rule;
  // Held at one value (a species that a model declares constant, or a
  // fixed node): the reader sets init and, where the value is known, the
  // constant rule; noise never flips the node. The simulator still makes
  // its noise draw each step and ignores it, so every other draw of a run
  // stays where it was.
  bool held = false;
  // Fixed at this value (a knock-out or over-expression: @fix, --fix): the
  // node is also held with this constant rule, and starts at this value;
  // init keeps the value it had without the fix, so that a Random one
  // still draws its bit (ignored) and a mutant shares its random numbers
  // with the wild type.
  std::optional<bool> fixed;
  // Where the node's initial value and rule were read (0: nowhere, such as
  // a format without lines); readers and error messages use them.
  int valueLine = 0;
  int ruleLine = 0;
};

struct Settings {
  std::optional<unsigned long> steps;
  std::optional<Scheme> scheme;
  // One flip probability per step for every node ...
  std::optional<double> noise;
  // ... and, above it, one for single nodes, by name.
  std::map<std::string, double> nodeNoise;
  // Knock-outs and over-expressions by node name (@fix NODE 0|1), applied
  // by whoever runs the model (Node::fixed).
  std::map<std::string, bool> fix;
  // Initial values by node name that a settings-only file (@model) puts
  // over the named model's own.
  std::map<std::string, Init> init;
  // A file of start states (@init-file FILE): as written in the file; the
  // format layer makes it relative to the folder of the file that names it.
  std::optional<std::string> initFile;
};

// A weighted table of start states (a file of states, --init-file): the
// nodes it gives, by index, and per row their values (0/1) and a weight
// (at least one weight above 0). A run draws its row first (Simulator.h);
// the table's nodes start at that row's values, every other node as its
// init says.
struct StartTable {
  std::vector<int> nodes;
  std::vector<std::vector<std::uint8_t>> rows;
  std::vector<double> weights;
};

struct Network {
  std::vector<Node> nodes;
  Settings settings;
  // Set when the start is drawn from a table of two or more states.
  std::optional<StartTable> starts;

  // The node's index, or -1 (a linear search: readers keep maps of their own).
  int indexOf(const std::string &name) const {
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].name == name)
        return static_cast<int>(i);
    return -1;
  }
};

// The reference meaning of an expression on a state (one 0/1 byte per
// node): the slow, obviously right evaluation that readers, writers and
// compiled forms are checked against.
inline bool evaluate(const Expr &e, const std::vector<std::uint8_t> &state) {
  switch (e.op) {
  case Expr::Op::Const:
    return e.value;
  case Expr::Op::Var:
    return state[static_cast<std::size_t>(e.var)] != 0;
  case Expr::Op::Not:
    return !evaluate(e.args[0], state);
  case Expr::Op::And:
    for (const Expr &a : e.args)
      if (!evaluate(a, state))
        return false;
    return true;
  case Expr::Op::Or:
    for (const Expr &a : e.args)
      if (evaluate(a, state))
        return true;
    return false;
  }
  return false;
}

// The synchronous successor of a state: every node with a rule computed
// from the given state, every other node kept.
inline std::vector<std::uint8_t> syncSuccessor(const Network &net,
                                               const std::vector<std::uint8_t> &state) {
  std::vector<std::uint8_t> next(state);
  for (std::size_t i = 0; i < net.nodes.size(); ++i)
    if (net.nodes[i].rule)
      next[i] = evaluate(*net.nodes[i].rule, state) ? 1 : 0;
  return next;
}

} // namespace smc::engine

#endif
