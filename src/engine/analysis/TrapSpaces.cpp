// Minimal trap spaces by SAT over prime implicants (see TrapSpaces.h).
#include "TrapSpaces.h"

#include <algorithm>

#include <cryptominisat5/cryptominisat.h>

namespace smc::engine::analysis {

namespace {

void collect(const Expr &e, std::vector<int> &into) {
  if (e.op == Expr::Op::Var) {
    if (std::find(into.begin(), into.end(), e.var) == into.end())
      into.push_back(e.var);
    return;
  }
  for (const Expr &a : e.args)
    collect(a, into);
}

// A cube over a rule's inputs: literal j is input j at value (0 or 1).
using Cube = std::vector<std::pair<std::size_t, bool>>;

// The prime implicants of the function whose truth table over m inputs is
// table (row r: input j is bit j of r), for value (true: of the function,
// false: of its negation). Cubes are numbered in base 3 (digit j: 0 or 1
// fixed, 2 free); a cube with input j free is an implicant when both its
// halves are, and the halves have smaller numbers.
std::vector<Cube> primes(const std::vector<std::uint8_t> &table, std::size_t m, bool value) {
  std::size_t cubes = 1;
  for (std::size_t j = 0; j < m; ++j)
    cubes *= 3;
  std::vector<std::uint8_t> implicant(cubes, 0);
  std::vector<std::size_t> power(m + 1, 1);
  for (std::size_t j = 1; j <= m; ++j)
    power[j] = power[j - 1] * 3;
  for (std::size_t c = 0; c < cubes; ++c) {
    std::size_t row = 0, freeAt = m;
    for (std::size_t j = 0; j < m; ++j) {
      const std::size_t d = (c / power[j]) % 3;
      if (d == 2) {
        freeAt = j;
        break;
      }
      row |= d << j;
    }
    if (freeAt == m)
      implicant[c] = (table[row] != 0) == value;
    else
      implicant[c] = implicant[c - 2 * power[freeAt]] && implicant[c - power[freeAt]];
  }
  std::vector<Cube> out;
  for (std::size_t c = 0; c < cubes; ++c) {
    if (!implicant[c])
      continue;
    bool prime = true;
    Cube cube;
    for (std::size_t j = 0; j < m && prime; ++j) {
      const std::size_t d = (c / power[j]) % 3;
      if (d == 2)
        continue;
      cube.emplace_back(j, d == 1);
      if (implicant[c + (2 - d) * power[j]])
        prime = false;
    }
    if (prime)
      out.push_back(std::move(cube));
  }
  return out;
}

} // namespace

TrapSpaceResult minimalTrapSpaces(const Network &net, const StateSpace &space,
                                  std::uint64_t limit) {
  TrapSpaceResult result;
  const auto n = static_cast<std::uint32_t>(net.nodes.size());
  CMSat::SATSolver solver;
  std::uint32_t vars = 2 * n;
  solver.new_vars(vars);
  // Node i fixed at 1: variable 2i; at 0: 2i + 1.
  auto fixedAt = [](std::uint32_t i, bool v) { return CMSat::Lit(2 * i + (v ? 0 : 1), false); };
  auto fresh = [&]() {
    solver.new_var();
    return CMSat::Lit(vars++, false);
  };
  std::vector<std::uint8_t> isMoving(n, 0);
  for (std::uint32_t i : space.moving())
    isMoving[i] = 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    solver.add_clause({~fixedAt(i, true), ~fixedAt(i, false)});
    if (!isMoving[i]) {
      solver.add_clause({fixedAt(i, space.held()[i] != 0)});
      continue;
    }
    const Expr rule = net.nodes[i].rule ? *net.nodes[i].rule : Expr::variable(static_cast<int>(i));
    std::vector<int> inputs;
    collect(rule, inputs);
    if (inputs.size() > maxTrapRuleInputs) {
      result.error = "the trap spaces take rules of at most " + std::to_string(maxTrapRuleInputs) +
                     " inputs; " + net.nodes[i].name + "'s reads " + std::to_string(inputs.size());
      return result;
    }
    const std::size_t m = inputs.size();
    std::vector<std::uint8_t> table(std::size_t{1} << m), state(n, 0);
    for (std::size_t row = 0; row < table.size(); ++row) {
      for (std::size_t j = 0; j < m; ++j)
        state[static_cast<std::size_t>(inputs[j])] = (row >> j) & 1u;
      table[row] = evaluate(rule, state) ? 1 : 0;
    }
    for (bool value : {true, false}) {
      // Fixed at value: some prime of the rule (or of its negation) has
      // every literal fixed.
      std::vector<CMSat::Lit> some{~fixedAt(i, value)};
      for (const Cube &p : primes(table, m, value)) {
        const CMSat::Lit a = fresh();
        for (const auto &[j, v] : p)
          solver.add_clause({~a, fixedAt(static_cast<std::uint32_t>(inputs[j]), v)});
        some.push_back(a);
      }
      solver.add_clause(some);
    }
  }
  auto read = [&]() {
    const std::vector<CMSat::lbool> &model = solver.get_model();
    std::string s(n, '*');
    for (std::uint32_t i = 0; i < n; ++i)
      if (model[2 * i] == CMSat::l_True)
        s[i] = '1';
      else if (model[2 * i + 1] == CMSat::l_True)
        s[i] = '0';
    return s;
  };
  while (solver.solve() == CMSat::l_True) {
    if (result.spaces.size() >= limit) {
      result.complete = false;
      break;
    }
    std::string t = read();
    // Shrink: a trap space that keeps t's fixed nodes and fixes one more.
    for (;;) {
      const CMSat::Lit act = fresh();
      std::vector<CMSat::Lit> more{~act};
      for (std::uint32_t i = 0; i < n; ++i) {
        if (t[i] == '*') {
          more.push_back(fixedAt(i, true));
          more.push_back(fixedAt(i, false));
        } else {
          solver.add_clause({~act, fixedAt(i, t[i] == '1')});
        }
      }
      solver.add_clause(more);
      const std::vector<CMSat::Lit> assume{act};
      const bool smaller = solver.solve(&assume) == CMSat::l_True;
      if (smaller)
        t = read();
      solver.add_clause({~act});
      if (!smaller)
        break;
    }
    result.spaces.push_back(t);
    // No trap space containing t: each fixes a node t leaves free or fixes
    // one at the other value.
    std::vector<CMSat::Lit> block;
    for (std::uint32_t i = 0; i < n; ++i) {
      if (t[i] == '*') {
        block.push_back(fixedAt(i, true));
        block.push_back(fixedAt(i, false));
      } else {
        block.push_back(fixedAt(i, t[i] != '1'));
      }
    }
    if (!solver.add_clause(block))
      break;
  }
  std::sort(result.spaces.begin(), result.spaces.end());
  return result;
}

} // namespace smc::engine::analysis
