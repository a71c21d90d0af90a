// The one generator of seeded random networks for the tests: rules either
// as random truth tables (a disjunction of minterms over k inputs, what the
// attractor searches are checked on) or as random expression trees (nested
// not/and/or with constants, what the compiled rules and the format writers
// are checked on), nodes without a rule, and initial values given, drawn or
// Random. The draws come from one std::mt19937, so a seed is a network.
#ifndef SMC_TEST_RANDOMNETWORK_H
#define SMC_TEST_RANDOMNETWORK_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Network.h"

namespace smc::engine {

enum class RuleShape : std::uint8_t {
  TruthTable, // k inputs drawn with repetition, each row of the table drawn
  Tree,       // nested not/and/or (arity 2 to 4) over the inputs, each used at least once
};

struct RandomNetworkSpec {
  std::size_t nodes = 8;
  std::size_t inputs = 2; // of each rule (Tree: at most this many distinct nodes)
  RuleShape shape = RuleShape::TruthTable;
  double noRule = 0;       // the probability that a node has no rule
  std::vector<Init> inits; // empty: every node Random, or drawn with drawInits
  bool drawInits = false;  // each initial value False, True or Random at random
  bool oddNames = false;   // "g3_x" for every third node, "g4" else; otherwise "x4"
};

Network randomNetwork(const RandomNetworkSpec &spec, std::mt19937 &gen);
inline Network randomNetwork(const RandomNetworkSpec &spec, std::uint32_t seed) {
  std::mt19937 gen(seed);
  return randomNetwork(spec, gen);
}

// A rule of the given shape over inputs (node indices).
Expr randomRule(std::mt19937 &gen, const std::vector<int> &inputs, RuleShape shape);

// width distinct nodes of 0 .. nodes - 1, in the order drawn.
std::vector<int> distinctInputs(std::mt19937 &gen, int nodes, int width);

} // namespace smc::engine

#endif
