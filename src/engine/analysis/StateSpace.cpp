// The state space of a network's noise-free dynamics (see StateSpace.h).
#include "StateSpace.h"

#include <algorithm>

namespace smc::engine::analysis {

namespace {

constexpr std::uint8_t unknown = 2;

// Kleene's three-valued meaning of e where value[i] is 0, 1 or unknown.
std::uint8_t partial(const Expr &e, const std::vector<std::uint8_t> &value) {
  switch (e.op) {
  case Expr::Op::Const:
    return e.value ? 1 : 0;
  case Expr::Op::Var:
    return value[static_cast<std::size_t>(e.var)];
  case Expr::Op::Not: {
    std::uint8_t a = partial(e.args[0], value);
    return a == unknown ? unknown : static_cast<std::uint8_t>(1 - a);
  }
  case Expr::Op::And:
  case Expr::Op::Or: {
    const std::uint8_t absorbing = e.op == Expr::Op::And ? 0 : 1;
    std::uint8_t result = static_cast<std::uint8_t>(1 - absorbing);
    for (const Expr &a : e.args) {
      std::uint8_t v = partial(a, value);
      if (v == absorbing)
        return absorbing;
      if (v == unknown)
        result = unknown;
    }
    return result;
  }
  }
  return unknown;
}

// e with the held nodes put in and folded away, over moving indices.
Expr substitute(const Expr &e, const std::vector<std::uint8_t> &heldValue,
                const std::vector<int> &movingIndex) {
  switch (e.op) {
  case Expr::Op::Const:
    return e;
  case Expr::Op::Var: {
    auto i = static_cast<std::size_t>(e.var);
    if (movingIndex[i] < 0)
      return Expr::constant(heldValue[i] != 0);
    return Expr::variable(movingIndex[i]);
  }
  case Expr::Op::Not: {
    Expr a = substitute(e.args[0], heldValue, movingIndex);
    if (a.op == Expr::Op::Const)
      return Expr::constant(!a.value);
    Expr n;
    n.op = Expr::Op::Not;
    n.args.push_back(std::move(a));
    return n;
  }
  case Expr::Op::And:
  case Expr::Op::Or: {
    const bool absorbing = e.op == Expr::Op::Or;
    Expr out;
    out.op = e.op;
    for (const Expr &arg : e.args) {
      Expr a = substitute(arg, heldValue, movingIndex);
      if (a.op == Expr::Op::Const) {
        if (a.value == absorbing)
          return Expr::constant(absorbing);
        continue;
      }
      out.args.push_back(std::move(a));
    }
    if (out.args.empty())
      return Expr::constant(!absorbing);
    if (out.args.size() == 1)
      return std::move(out.args[0]);
    return out;
  }
  }
  return e;
}

void collectInputs(const Expr &e, std::vector<std::uint8_t> &into) {
  if (e.op == Expr::Op::Var) {
    if (std::find(into.begin(), into.end(), e.var) == into.end())
      into.push_back(static_cast<std::uint8_t>(e.var));
    return;
  }
  for (const Expr &a : e.args)
    collectInputs(a, into);
}

} // namespace

std::vector<Init> StateSpace::modelStarts(const Network &net) {
  std::vector<Init> start;
  for (const Node &node : net.nodes)
    start.push_back(node.init);
  return start;
}

StateSpace::StateSpace(const Network &net, const std::vector<Init> &start)
    : nodeCount_(net.nodes.size()), held_(net.nodes.size(), 0) {
  const std::size_t n = nodeCount_;
  // Greatest fixpoint: assume every fixed start value is held, drop those
  // whose rule can leave it under the assumption, until none is dropped.
  std::vector<std::uint8_t> value(n, unknown);
  for (std::size_t i = 0; i < n; ++i)
    if (start[i] != Init::Random)
      value[i] = start[i] == Init::True ? 1 : 0;
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < n; ++i)
      if (value[i] != unknown && net.nodes[i].rule && partial(*net.nodes[i].rule, value) != value[i]) {
        value[i] = unknown;
        changed = true;
      }
  }
  std::vector<int> movingIndex(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    if (value[i] == unknown) {
      movingIndex[i] = static_cast<int>(moving_.size());
      moving_.push_back(static_cast<std::uint32_t>(i));
    } else {
      held_[i] = value[i];
    }
  }
  if (!codable())
    return;
  readers_.assign(moving_.size(), 0);
  inputMask_.assign(moving_.size(), 0);
  for (std::size_t k = 0; k < moving_.size(); ++k) {
    const std::size_t i = moving_[k];
    if (start[i] == Init::Random) {
      freeMask_ |= Code{1} << k;
      ++freeCount_;
    } else if (start[i] == Init::True) {
      base_ |= Code{1} << k;
    }
    Rule r;
    Expr e = net.nodes[i].rule ? substitute(*net.nodes[i].rule, held_, movingIndex)
                               : Expr::variable(static_cast<int>(k));
    std::vector<std::uint8_t> in;
    collectInputs(e, in);
    for (std::uint8_t b : in) {
      readers_[b] |= Code{1} << k;
      inputMask_[k] |= Code{1} << b;
    }
    if (in.size() > tableInputs) {
      r.kind = Rule::Kind::Tree;
      r.tree = std::move(e);
    } else {
      r.first = static_cast<std::uint32_t>(inputs_.size());
      r.count = static_cast<std::uint32_t>(in.size());
      r.table = static_cast<std::uint32_t>(tables_.size());
      inputs_.insert(inputs_.end(), in.begin(), in.end());
      const std::uint32_t rows = 1u << in.size();
      tables_.resize(tables_.size() + (rows + 63) / 64, 0);
      for (std::uint32_t row = 0; row < rows; ++row) {
        Code x = 0;
        for (std::size_t b = 0; b < in.size(); ++b)
          if ((row >> b) & 1u)
            x |= Code{1} << in[b];
        if (evalTree(e, x))
          tables_[r.table + (row >> 6)] |= std::uint64_t{1} << (row & 63u);
      }
    }
    rules_.push_back(std::move(r));
  }
}

bool StateSpace::evalTree(const Expr &e, Code x) {
  switch (e.op) {
  case Expr::Op::Const:
    return e.value;
  case Expr::Op::Var:
    return (x >> e.var) & 1u;
  case Expr::Op::Not:
    return !evalTree(e.args[0], x);
  case Expr::Op::And:
    for (const Expr &a : e.args)
      if (!evalTree(a, x))
        return false;
    return true;
  case Expr::Op::Or:
    for (const Expr &a : e.args)
      if (evalTree(a, x))
        return true;
    return false;
  }
  return false;
}

Code StateSpace::start(std::uint64_t j) const {
  Code x = base_;
  for (std::size_t k = 0; k < moving_.size() && j; ++k)
    if ((freeMask_ >> k) & 1u) {
      if (j & 1u)
        x |= Code{1} << k;
      j >>= 1;
    }
  return x;
}

std::vector<std::uint8_t> StateSpace::expand(Code x) const {
  std::vector<std::uint8_t> state(held_);
  for (std::size_t k = 0; k < moving_.size(); ++k)
    state[moving_[k]] = (x >> k) & 1u;
  return state;
}

std::string StateSpace::text(Code x) const {
  std::string s;
  for (std::uint8_t v : expand(x))
    s += v ? '1' : '0';
  return s;
}

} // namespace smc::engine::analysis
