// The seeded random networks of the tests (see RandomNetwork.h).
#include "RandomNetwork.h"

#include <algorithm>

namespace smc::engine {

namespace {

Expr truthTable(std::mt19937 &gen, const std::vector<int> &in) {
  const std::size_t k = in.size();
  Expr any;
  any.op = Expr::Op::Or;
  for (std::uint32_t row = 0; row < (1u << k); ++row) {
    if (gen() % 2)
      continue;
    Expr term;
    term.op = Expr::Op::And;
    for (std::size_t j = 0; j < k; ++j) {
      Expr v = Expr::variable(in[j]);
      if (!((row >> j) & 1u)) {
        Expr neg;
        neg.op = Expr::Op::Not;
        neg.args.push_back(v);
        v = neg;
      }
      term.args.push_back(v);
    }
    any.args.push_back(term);
  }
  if (any.args.empty())
    return Expr::constant(false);
  if (any.args.size() == 1)
    return any.args[0];
  return any;
}

// A tree over inputs, each used at least once: next is the first input not
// used yet; the ones left at the end join the outermost operator.
Expr tree(std::mt19937 &gen, const std::vector<int> &inputs, std::size_t &next, int depth) {
  if (next < inputs.size() && (depth > 5 || gen() % 4 == 0))
    return Expr::variable(inputs[next++]);
  const std::uint32_t kind = gen() % 8;
  if (depth > 6 || kind == 0) {
    if (next < inputs.size())
      return Expr::variable(inputs[next++]);
    return kind == 0 ? Expr::constant(gen() % 2) : Expr::variable(inputs[gen() % inputs.size()]);
  }
  Expr e;
  if (kind <= 2) {
    e.op = Expr::Op::Not;
    e.args.push_back(tree(gen, inputs, next, depth + 1));
    return e;
  }
  e.op = kind <= 5 ? Expr::Op::And : Expr::Op::Or;
  const std::size_t arity = 2 + gen() % 3;
  for (std::size_t i = 0; i < arity; ++i)
    e.args.push_back(tree(gen, inputs, next, depth + 1));
  if (depth == 0)
    while (next < inputs.size())
      e.args.push_back(Expr::variable(inputs[next++]));
  return e;
}

} // namespace

Expr randomRule(std::mt19937 &gen, const std::vector<int> &inputs, RuleShape shape) {
  if (inputs.empty())
    return Expr::constant(gen() % 2);
  switch (shape) {
  case RuleShape::TruthTable:
    return truthTable(gen, inputs);
  case RuleShape::Tree:
    break;
  }
  std::size_t next = 0;
  return tree(gen, inputs, next, 0);
}

std::vector<int> distinctInputs(std::mt19937 &gen, int nodes, int width) {
  std::vector<int> inputs;
  while (inputs.size() < static_cast<std::size_t>(std::min(width, nodes))) {
    const int v = static_cast<int>(gen() % static_cast<unsigned>(nodes));
    if (std::find(inputs.begin(), inputs.end(), v) == inputs.end())
      inputs.push_back(v);
  }
  return inputs;
}

Network randomNetwork(const RandomNetworkSpec &spec, std::mt19937 &gen) {
  const std::size_t n = spec.nodes;
  Network net;
  for (std::size_t i = 0; i < n; ++i) {
    Node node;
    node.name = spec.oddNames ? "g" + std::to_string(i) + (i % 3 == 0 ? "_x" : "")
                              : "x" + std::to_string(i);
    node.init = !spec.inits.empty() ? spec.inits[i]
                : spec.drawInits    ? static_cast<Init>(gen() % 3)
                                    : Init::Random;
    if (std::uniform_real_distribution<double>(0, 1)(gen) >= spec.noRule) {
      std::vector<int> in;
      if (spec.shape == RuleShape::TruthTable)
        for (std::size_t j = 0; j < spec.inputs; ++j)
          in.push_back(static_cast<int>(gen() % n));
      else
        in = distinctInputs(gen, static_cast<int>(n), static_cast<int>(1 + gen() % spec.inputs));
      node.rule = randomRule(gen, in, spec.shape);
    }
    net.nodes.push_back(node);
  }
  return net;
}

} // namespace smc::engine
