// Steady states by SAT (see SteadyStates.h).
#include "SteadyStates.h"

#include <algorithm>

#include <cryptominisat5/cryptominisat.h>

namespace smc::engine::analysis {

namespace {

class Encoder {
public:
  explicit Encoder(CMSat::SATSolver &solver, std::uint32_t vars) : s_(solver), vars_(vars) {}

  // A literal equivalent to e over the node variables.
  CMSat::Lit literal(const Expr &e) {
    switch (e.op) {
    case Expr::Op::Const: {
      CMSat::Lit t = fresh();
      s_.add_clause({t});
      return e.value ? t : ~t;
    }
    case Expr::Op::Var:
      return CMSat::Lit(static_cast<std::uint32_t>(e.var), false);
    case Expr::Op::Not:
      return ~literal(e.args[0]);
    case Expr::Op::And:
    case Expr::Op::Or: {
      // And: a -> each l, (all l) -> a. Or is its dual on the negations.
      const bool isAnd = e.op == Expr::Op::And;
      std::vector<CMSat::Lit> args;
      for (const Expr &arg : e.args)
        args.push_back(literal(arg));
      CMSat::Lit a = fresh();
      std::vector<CMSat::Lit> big{isAnd ? a : ~a};
      for (CMSat::Lit l : args) {
        s_.add_clause({isAnd ? ~a : a, isAnd ? l : ~l});
        big.push_back(isAnd ? ~l : l);
      }
      s_.add_clause(big);
      return a;
    }
    }
    return fresh();
  }

private:
  CMSat::Lit fresh() {
    s_.new_var();
    return CMSat::Lit(vars_++, false);
  }
  CMSat::SATSolver &s_;
  std::uint32_t vars_;
};

} // namespace

bool stateBefore(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b) {
  for (std::size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i])
      return a[i] < b[i];
  return false;
}

SteadyResult steadyStates(const Network &net, const StateSpace &space, std::uint64_t limit) {
  SteadyResult result;
  const auto n = static_cast<std::uint32_t>(net.nodes.size());
  CMSat::SATSolver solver;
  solver.new_vars(n);
  Encoder encoder(solver, n);
  std::vector<std::uint8_t> isMoving(n, 0);
  for (std::uint32_t i : space.moving())
    isMoving[i] = 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    const CMSat::Lit v(i, false);
    if (!isMoving[i]) {
      solver.add_clause({space.held()[i] ? v : ~v});
      continue;
    }
    if (!net.nodes[i].rule)
      continue;
    const CMSat::Lit f = encoder.literal(*net.nodes[i].rule);
    solver.add_clause({~v, f});
    solver.add_clause({v, ~f});
  }
  while (solver.solve() == CMSat::l_True) {
    if (result.states.size() >= limit) {
      result.complete = false;
      break;
    }
    const std::vector<CMSat::lbool> &model = solver.get_model();
    std::vector<std::uint8_t> state(n);
    std::vector<CMSat::Lit> block;
    for (std::uint32_t i = 0; i < n; ++i) {
      state[i] = model[i] == CMSat::l_True ? 1 : 0;
      block.push_back(CMSat::Lit(i, state[i] != 0));
    }
    result.states.push_back(std::move(state));
    if (block.empty() || !solver.add_clause(block))
      break;
  }
  std::sort(result.states.begin(), result.states.end(), stateBefore);
  return result;
}

} // namespace smc::engine::analysis
