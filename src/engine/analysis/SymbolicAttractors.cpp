// The symbolic attractor search on BDDs (see SymbolicAttractors.h).
#include "SymbolicAttractors.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <random>
#include <unordered_map>

#include <bdd.h>

#include "StateSpace.h"
#include "SteadyStates.h"

namespace smc::engine::analysis {

namespace {

// BuDDy is one table per process: one search at a time.
std::mutex bddMutex;
// The first error BuDDy reported in this search (0: none). Once it has,
// every operation returns the empty set, so the loops below end, and the
// error is what the search returns.
int bddFailure = 0;

void onBddError(int code) {
  if (bddFailure == 0)
    bddFailure = code;
}

// The reorderings done in this search.
std::uint64_t reorderings = 0;

void onReorder(int before) {
  if (!before)
    ++reorderings;
}

// The BDD table of one search: set up with the limit, closed at the end.
// Every bdd object lives inside one session.
class Session {
public:
  Session(std::uint64_t maxNodes, int vars, bool reorder) {
    const int limit = static_cast<int>(std::min<std::uint64_t>(maxNodes, maxBddNodes));
    const int initial = std::max(64, std::min(1 << 18, limit / 2));
    bddFailure = 0;
    reorderings = 0;
    bdd_init(initial, 1 << 16);
    bdd_error_hook(onBddError);
    bdd_gbc_hook(nullptr);
    bdd_resize_hook(nullptr);
    bdd_setcacheratio(8);
    bdd_setmaxincrease(1 << 22);
    bdd_setmaxnodenum(limit);
    bdd_setvarnum(std::max(vars, 2));
    if (reorder) {
      // Each node's two variables move as one block.
      for (int v = 0; v + 1 < vars; v += 2)
        bdd_intaddvarblock(v, v + 1, BDD_REORDER_FIXED);
      bdd_autoreorder(BDD_REORDER_SIFT);
      bdd_reorder_verbose(0);
      bdd_reorder_hook(onReorder);
    } else {
      bdd_autoreorder(BDD_REORDER_NONE);
    }
  }
  ~Session() {
    bdd_done();
    bddFailure = 0;
  }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
};

bool failed() { return bddFailure != 0; }

// The states of allsat's profiles, expanded over the state variables
// (variable 2k for moving node k).
struct Lister {
  std::vector<std::vector<std::uint8_t>> *into = nullptr;
  std::vector<std::uint32_t> moving;
  std::vector<std::uint8_t> base; // the held values, model order
  std::vector<int> var;           // moving node k's state variable
};
Lister *lister = nullptr;

void expandProfile(char *profile, int) {
  std::vector<std::size_t> dontCare;
  std::vector<std::uint8_t> s = lister->base;
  for (std::size_t k = 0; k < lister->moving.size(); ++k) {
    const char v = profile[lister->var[k]];
    if (v < 0)
      dontCare.push_back(k);
    else
      s[lister->moving[k]] = static_cast<std::uint8_t>(v);
  }
  const std::uint64_t combos = std::uint64_t{1} << dontCare.size();
  for (std::uint64_t c = 0; c < combos; ++c) {
    for (std::size_t j = 0; j < dontCare.size(); ++j)
      s[lister->moving[dontCare[j]]] = static_cast<std::uint8_t>((c >> j) & 1u);
    lister->into->push_back(s);
  }
}

// The dynamics of the moving nodes as BDDs. Moving node k has level
// level_[k] in the BDD order: its state variable is 2 level, its second
// one (async: updated; sync: next value) 2 level + 1. With colours (single
// and async), the inputs (moving nodes whose rule is themselves, which no
// update changes) come first, in model order, then the others: the inputs'
// values are the colours, and a set splits by them into independent parts.
class Dynamics {
public:
  Dynamics(const Network &net, const std::vector<Init> &start, const StateSpace &space,
           bool colours)
      : net_(net), moving_(space.moving()), held_(space.held()), m_(moving_.size()),
        index_(net.nodes.size(), -1), level_(m_), byLevel_(m_) {
    for (std::size_t k = 0; k < m_; ++k)
      index_[moving_[k]] = static_cast<int>(k);
    std::vector<std::size_t> order;
    for (int pass = colours ? 0 : 1; pass < 2; ++pass)
      for (std::size_t k = 0; k < m_; ++k)
        if (!colours || isInput(k) == (pass == 0))
          order.push_back(k);
    for (std::size_t l = 0; l < m_; ++l) {
      byLevel_[l] = order[l];
      level_[order[l]] = l;
      if (colours && isInput(order[l]))
        inputs_ = l + 1;
    }
    std::vector<int> xs, us, rest;
    for (std::size_t k = 0; k < m_; ++k) {
      const Node &node = net.nodes[moving_[k]];
      f_.push_back(node.rule ? build(*node.rule) : x(k));
      xs.push_back(xVar(k));
      us.push_back(xVar(k) + 1);
      if (level_[k] >= inputs_)
        rest.push_back(xVar(k));
    }
    xVars_ = bdd_makeset(xs.data(), static_cast<int>(xs.size()));
    uVars_ = bdd_makeset(us.data(), static_cast<int>(us.size()));
    restVars_ = bdd_makeset(rest.data(), static_cast<int>(rest.size()));
    starts_ = bddtrue;
    noneUpdated_ = bddtrue;
    allUpdated_ = bddtrue;
    for (std::size_t k = 0; k < m_; ++k) {
      const Init v = start[moving_[k]];
      if (v == Init::True)
        starts_ &= x(k);
      else if (v == Init::False)
        starts_ &= (!x(k));
      noneUpdated_ &= (!u(k));
      allUpdated_ &= u(k);
    }
  }

  std::size_t moving() const { return m_; }
  // The inputs taken as colours (the first levels).
  std::size_t colourNodes() const { return inputs_; }
  const bdd &starts() const { return starts_; }
  const bdd &stateVars() const { return xVars_; }

  int xVar(std::size_t k) const { return static_cast<int>(2 * level_[k]); }
  bdd x(std::size_t k) const { return bdd_ithvar(xVar(k)); }
  bdd u(std::size_t k) const { return bdd_ithvar(xVar(k) + 1); }

  // single: the states that node k's update moves out of X, moved.
  bdd post(std::size_t k, const bdd &X) const {
    const bdd xk = x(k);
    const bdd up = bdd_restrict(X & (!xk) & f_[k], (!xk));
    const bdd down = bdd_restrict(X & xk & (!f_[k]), xk);
    return (up & xk) | (down & (!xk));
  }
  // single: the states whose update of node k moves them into Y.
  bdd pre(std::size_t k, const bdd &Y) const {
    const bdd xk = x(k);
    return (xk & (!f_[k]) & bdd_restrict(Y, (!xk))) | ((!xk) & f_[k] & bdd_restrict(Y, xk));
  }

  // async: the one-step successors of X, over (state, updated) pairs.
  bdd asyncImage(const bdd &X) const {
    bdd r = X & noneUpdated_;
    saturate(r, [&](std::size_t k, const bdd &R) {
      const bdd t = R & (!u(k));
      int vars[2] = {xVar(k), xVar(k) + 1};
      const bdd both = bdd_makeset(vars, 2);
      return ((bdd_appex(t, f_[k], bddop_and, both) & x(k)) |
              (bdd_appex(t, (!f_[k]), bddop_and, both) & (!x(k)))) &
             u(k);
    });
    return bdd_restrict(r, allUpdated_);
  }
  // async: the states with a one-step successor in Y.
  bdd asyncPreimage(const bdd &Y) const {
    bdd r = Y & allUpdated_;
    saturate(r, [&](std::size_t k, const bdd &R) {
      const bdd on = bdd_restrict(R, x(k) & u(k));
      const bdd off = bdd_restrict(R, (!x(k)) & u(k));
      return (!u(k)) & ((f_[k] & on) | ((!f_[k]) & off));
    });
    return bdd_restrict(r, noneUpdated_);
  }

  // sync: the image by the partitioned relation, the preimage by
  // composition.
  void prepareSync() {
    // lastUse[j]: the last part whose rule reads x_j (-1: none).
    std::vector<int> lastUse(m_, -1);
    // (BuDDy's bdd_support fails on constants; the cofactors do not.)
    for (std::size_t k = 0; k < m_; ++k)
      for (std::size_t j = 0; j < m_; ++j)
        if (bdd_restrict(f_[k], x(j)) != bdd_restrict(f_[k], (!x(j))))
          lastUse[j] = static_cast<int>(k);
    std::vector<int> unused;
    std::vector<std::vector<int>> after(m_);
    for (std::size_t j = 0; j < m_; ++j)
      (lastUse[j] < 0 ? unused : after[static_cast<std::size_t>(lastUse[j])]).push_back(xVar(j));
    unusedVars_ = bdd_makeset(unused.data(), static_cast<int>(unused.size()));
    for (std::size_t k = 0; k < m_; ++k) {
      parts_.push_back(bdd_biimp(u(k), f_[k]));
      quantify_.push_back(bdd_makeset(after[k].data(), static_cast<int>(after[k].size())));
    }
    rename_ = bdd_newpair();
    compose_ = bdd_newpair();
    for (std::size_t k = 0; k < m_; ++k) {
      bdd_setpair(rename_, xVar(k) + 1, xVar(k));
      bdd_setbddpair(compose_, xVar(k), f_[k]);
    }
  }
  ~Dynamics() {
    if (rename_)
      bdd_freepair(rename_);
    if (compose_)
      bdd_freepair(compose_);
  }
  Dynamics(const Dynamics &) = delete;
  Dynamics &operator=(const Dynamics &) = delete;

  bdd syncImage(const bdd &X) const {
    bdd r = bdd_exist(X, unusedVars_);
    for (std::size_t k = 0; k < m_ && !failed(); ++k)
      r = bdd_appex(r, parts_[k], bddop_and, quantify_[k]);
    return bdd_replace(r, rename_);
  }
  bdd syncPreimage(const bdd &Y) const { return bdd_veccompose(Y, compose_); }

  // The states reachable from X inside U (X within U), and those from
  // which X is reachable inside U.
  bdd forward(Scheme s, const bdd &X, const bdd &U) const {
    switch (s) {
    case Scheme::Single: {
      bdd r = X;
      saturate(r, [&](std::size_t k, const bdd &R) { return post(k, R) & U; });
      return r;
    }
    case Scheme::Sync:
    case Scheme::Async:
      return breadthFirst(X, U, [&](const bdd &F) { return image(s, F); });
    }
    return bddfalse;
  }
  bdd backward(Scheme s, const bdd &X, const bdd &U) const {
    switch (s) {
    case Scheme::Single: {
      bdd r = X;
      saturate(r, [&](std::size_t k, const bdd &R) { return pre(k, R) & U; });
      return r;
    }
    case Scheme::Async:
      return breadthFirst(X, U, [&](const bdd &F) { return asyncPreimage(F); });
    case Scheme::Sync:
      return breadthFirst(X, U, [&](const bdd &F) { return syncPreimage(F); });
    }
    return bddfalse;
  }
  bdd image(Scheme s, const bdd &X) const {
    switch (s) {
    case Scheme::Async:
      return asyncImage(X);
    case Scheme::Sync:
      return syncImage(X);
    case Scheme::Single: {
      bdd r = bddfalse;
      for (std::size_t k = 0; k < m_ && !failed(); ++k)
        r |= post(k, X);
      return r;
    }
    }
    return bddfalse;
  }

  // The smallest state of nonempty X by code (the last moving node the
  // most significant), as a cube.
  bdd smallest(const bdd &X) const {
    bdd r = X;
    for (std::size_t k = m_; k-- > 0 && !failed();) {
      const bdd low = r & (!x(k));
      r = low != bddfalse ? low : r & x(k);
    }
    return r;
  }
  // The state reached by a random walk of at most `steps` steps from the
  // state `state` (one byte per node, model order) under s (the search
  // walks under single or async; a sync walk is the one path), on the
  // rules themselves: a walk that long mostly ends inside an
  // attractor, whose forward set is then small, so the search starts there.
  void walk(Scheme s, std::vector<std::uint8_t> &state, std::size_t steps,
            std::mt19937_64 &rng) const {
    std::vector<std::size_t> order(m_), changing;
    for (std::size_t k = 0; k < m_; ++k)
      order[k] = k;
    auto next = [&](std::size_t k) {
      const Node &node = net_.nodes[moving_[k]];
      return node.rule ? static_cast<std::uint8_t>(evaluate(*node.rule, state)) : state[moving_[k]];
    };
    std::vector<std::uint8_t> after(m_);
    for (std::size_t t = 0; t < steps; ++t) {
      switch (s) {
      case Scheme::Async:
        std::shuffle(order.begin(), order.end(), rng);
        for (std::size_t k : order)
          state[moving_[k]] = next(k);
        break;
      case Scheme::Sync:
        for (std::size_t k = 0; k < m_; ++k)
          after[k] = next(k);
        for (std::size_t k = 0; k < m_; ++k)
          state[moving_[k]] = after[k];
        break;
      case Scheme::Single: {
        changing.clear();
        for (std::size_t k = 0; k < m_; ++k)
          if (next(k) != state[moving_[k]])
            changing.push_back(k);
        if (changing.empty())
          return;
        const std::size_t k = changing[rng() % changing.size()];
        state[moving_[k]] ^= 1u;
        break;
      }
      }
    }
  }
  // The state as a cube over every node, or over the inputs alone (its
  // colour); built from the bottom of the current order up, so that each
  // step adds one node.
  bdd cube(const std::vector<std::uint8_t> &state, bool coloursOnly = false) const {
    std::vector<std::pair<int, std::size_t>> at;
    for (std::size_t k = 0; k < m_; ++k)
      if (!coloursOnly || level_[k] < inputs_)
        at.emplace_back(bdd_var2level(xVar(k)), k);
    std::sort(at.begin(), at.end());
    bdd c = bddtrue;
    for (std::size_t i = at.size(); i-- > 0;) {
      const std::size_t k = at[i].second;
      c &= state[moving_[k]] ? x(k) : (!x(k));
    }
    return c;
  }

  // The colours of X: its projection on the inputs.
  bdd colours(const bdd &X) const { return bdd_exist(X, restVars_); }
  // Per colour of X, its smallest state (by code), as a set. The nodes
  // from the most significant down: node k is set to 0 wherever that
  // leaves a state of X with the nodes set so far (the nodes after it
  // quantified), else to 1. This holds whatever the BDD order.
  bdd smallestPerColour(const bdd &X) const {
    std::vector<int> open;
    for (std::size_t k = 0; k < m_; ++k)
      if (level_[k] >= inputs_)
        open.push_back(xVar(k));
    bdd r = X;
    for (std::size_t k = m_; k-- > 0 && !failed();) {
      if (level_[k] < inputs_)
        continue;
      open.pop_back();
      const bdd later = bdd_makeset(open.data(), static_cast<int>(open.size()));
      const bdd low = r & (!x(k));
      const bdd lowPossible = bdd_exist(bdd_exist(low, later), bdd_ithvar(xVar(k)));
      r = low | (r & x(k) & (!lowPossible));
    }
    return r;
  }
  // The states of X, one byte per node, model order.
  std::vector<std::vector<std::uint8_t>> states(const bdd &X) const {
    std::vector<std::vector<std::uint8_t>> out;
    Lister l{&out, moving_, held_, vars()};
    lister = &l;
    bdd_allsat(X, expandProfile);
    lister = nullptr;
    return out;
  }
  // Count of the states of X (over the state variables).
  double count(const bdd &X) const { return m_ ? bdd_satcountset(X, xVars_) : 1.0; }
  double colourCount(const bdd &X) const {
    if (inputs_ == 0)
      return X == bddfalse ? 0 : 1;
    return bdd_satcountset(colours(X), bdd_exist(xVars_, restVars_));
  }

  // A cube of the state variables as one 0/1 byte per node, model order.
  std::vector<std::uint8_t> state(const bdd &cube) const {
    std::vector<std::uint8_t> s(held_);
    for (std::size_t k = 0; k < m_; ++k)
      s[moving_[k]] = (cube & x(k)) != bddfalse ? 1 : 0;
    return s;
  }

  SymbolicAttractor describe(const bdd &A, std::uint64_t listStates, bool cycleOrder,
                             Scheme s) const {
    SymbolicAttractor a;
    a.pattern.assign(held_.size(), '0');
    for (std::size_t i = 0; i < held_.size(); ++i)
      a.pattern[i] = held_[i] ? '1' : '0';
    for (std::size_t k = 0; k < m_; ++k) {
      const bool canOne = (A & x(k)) != bddfalse;
      const bool canZero = (A & (!x(k))) != bddfalse;
      a.pattern[moving_[k]] = canOne && canZero ? '*' : canOne ? '1' : '0';
    }
    a.size = count(A);
    if (a.size > static_cast<double>(listStates))
      return a;
    a.listed = true;
    std::vector<std::vector<std::uint8_t>> states;
    if (cycleOrder) {
      bdd y = smallest(A);
      const bdd first = y;
      do {
        states.push_back(state(y));
        y = image(s, y);
      } while (y != first && y != bddfalse && !failed());
    } else {
      Lister l{&states, moving_, held_, vars()};
      lister = &l;
      bdd_allsat(A, expandProfile);
      lister = nullptr;
      std::sort(states.begin(), states.end(), stateBefore);
    }
    for (const auto &st : states) {
      std::string t;
      for (std::uint8_t v : st)
        t += v ? '1' : '0';
      a.states.push_back(std::move(t));
    }
    return a;
  }

private:
  bool isInput(std::size_t k) const {
    const Node &node = net_.nodes[moving_[k]];
    return !node.rule ||
           (node.rule->op == Expr::Op::Var && node.rule->var == static_cast<int>(moving_[k]));
  }
  std::vector<int> vars() const {
    std::vector<int> v(m_);
    for (std::size_t k = 0; k < m_; ++k)
      v[k] = xVar(k);
    return v;
  }
  bdd build(const Expr &e) const {
    switch (e.op) {
    case Expr::Op::Const:
      return e.value ? bddtrue : bddfalse;
    case Expr::Op::Var: {
      const auto i = static_cast<std::size_t>(e.var);
      if (index_[i] < 0)
        return held_[i] ? bddtrue : bddfalse;
      return x(static_cast<std::size_t>(index_[i]));
    }
    case Expr::Op::Not:
      return !build(e.args[0]);
    case Expr::Op::And: {
      bdd r = bddtrue;
      for (const Expr &a : e.args)
        r &= build(a);
      return r;
    }
    case Expr::Op::Or: {
      bdd r = bddfalse;
      for (const Expr &a : e.args)
        r |= build(a);
      return r;
    }
    }
    return bddfalse;
  }

  // r grown to the fixpoint of r | step(k, r) over every moving node k:
  // the node lowest in the BDD order (the last) first, back to the lowest
  // after each addition, so the steps near the leaves, which are cheap,
  // saturate before those above.
  template <class Step> void saturate(bdd &r, Step &&step) const {
    for (std::size_t l = m_; l-- > 0 && !failed();) {
      const bdd added = step(byLevel_[l], r) - r;
      if (added != bddfalse) {
        r |= added;
        l = m_;
      }
    }
  }
  template <class Image> bdd breadthFirst(const bdd &X, const bdd &U, Image &&next) const {
    bdd r = X, frontier = X;
    while (frontier != bddfalse && !failed()) {
      frontier = (next(frontier) & U) - r;
      r |= frontier;
    }
    return r;
  }

  const Network &net_;
  std::vector<std::uint32_t> moving_;
  std::vector<std::uint8_t> held_;
  std::size_t m_;
  std::vector<int> index_;
  std::vector<std::size_t> level_, byLevel_;
  std::size_t inputs_ = 0;
  std::vector<bdd> f_;
  bdd xVars_, uVars_, restVars_, starts_, noneUpdated_, allUpdated_;
  bdd unusedVars_;
  std::vector<bdd> parts_, quantify_;
  bddPair *rename_ = nullptr, *compose_ = nullptr;
};

// The pivots of X: per colour its smallest state, each moved by a walk
// while the walks are few (at most 2^20 steps in all).
bdd pivots(const Dynamics &d, Scheme s, const bdd &X, std::mt19937_64 &rng) {
  const std::size_t steps = 8 * d.moving() + 64;
  const bdd smallest = d.smallestPerColour(X);
  if (d.colourCount(X) * static_cast<double>(steps) > static_cast<double>(1u << 20))
    return smallest;
  bdd p = bddfalse;
  for (std::vector<std::uint8_t> &state : d.states(smallest)) {
    d.walk(s, state, steps, rng);
    p |= d.cube(state);
  }
  return p;
}

// The terminal components of the forward-closed set U (see the header),
// every colour at once: per colour one pivot, so each set below holds one
// state set per colour, and each colour's part is a terminal component.
std::vector<bdd> bottomComponents(const Dynamics &d, Scheme s, const bdd &U) {
  std::vector<bdd> found;
  // The walks only choose where the search starts; a fixed seed keeps the
  // work the same from run to run.
  std::mt19937_64 rng(1);
  bdd universe = U;
  while (universe != bddfalse && !failed()) {
    // Down to a terminal component inside the pivot's forward set: while
    // the forward set F of v leaves v's backward set inside F, the states
    // of F that cannot reach v are forward-closed and hold one. The
    // colours where F stays inside the backward set are done.
    bdd v = pivots(d, s, universe, rng);
    bdd F = d.forward(s, v, universe);
    bdd terminal = bddfalse;
    for (;;) {
      const bdd escaped = F - d.backward(s, v, F);
      if (failed())
        break;
      const bdd done = escaped == bddfalse ? F : F - d.colours(escaped);
      if (done != bddfalse) {
        found.push_back(done);
        terminal |= done;
      }
      if (escaped == bddfalse)
        break;
      v = pivots(d, s, escaped, rng);
      F = d.forward(s, v, escaped);
    }
    if (failed())
      break;
    // Their basins hold no other terminal component, and what is left is
    // forward-closed again.
    universe -= d.backward(s, terminal, universe);
  }
  // One set per colour.
  std::vector<bdd> split;
  for (const bdd &D : found) {
    if (d.colourNodes() == 0) {
      split.push_back(D);
      continue;
    }
    for (const auto &c : d.states(d.smallestPerColour(D)))
      split.push_back(D & d.cube(c, true));
  }
  return split;
}

// The cycles of the synchronous map reached from the start states.
std::vector<bdd> syncCycles(const Dynamics &d, const bdd &U) {
  bdd limit = U;
  while (!failed()) {
    const bdd next = d.syncImage(limit);
    if (next == limit)
      break;
    limit = next;
  }
  std::vector<bdd> found;
  while (limit != bddfalse && !failed()) {
    const bdd v = d.smallest(limit);
    const bdd cycle = d.forward(Scheme::Sync, v, limit);
    found.push_back(cycle);
    limit -= cycle;
  }
  return found;
}

std::string limitError(const SymbolicOptions &o) {
  return "the symbolic attractor search needs more than " + std::to_string(o.maxNodes) +
         " BDD nodes (" + o.nodesOption + " N raises the limit)";
}

} // namespace

SymbolicResult symbolicAttractors(const Network &net, const std::vector<Init> &start,
                                  const SymbolicOptions &options) {
  std::lock_guard<std::mutex> lock(bddMutex);
  SymbolicResult result;
  const StateSpace space(net, start);
  const std::size_t m = space.moving().size();
  double starts = 1;
  for (std::uint32_t i : space.moving())
    if (start[i] == Init::Random)
      starts *= 2;
  result.starts = starts;
  // Sync runs on the whole-state map (its cycles found directly, listed in
  // cycle order, the variable order kept); async and single on the
  // per-node moves, by colour, with reordering as asked.
  const Scheme s = options.scheme;
  bool sync = false;
  switch (s) {
  case Scheme::Sync:
    sync = true;
    break;
  case Scheme::Async:
  case Scheme::Single:
    break;
  }
  Session session(options.maxNodes, static_cast<int>(2 * m), options.reorder && !sync);
  {
    Dynamics d(net, start, space, !sync);
    if (sync)
      d.prepareSync();
    const bdd U = d.forward(s, d.starts(), bddtrue);
    std::vector<bdd> found = sync ? syncCycles(d, U) : bottomComponents(d, s, U);
    if (!failed()) {
      std::vector<std::pair<std::vector<std::uint8_t>, std::size_t>> order;
      for (std::size_t i = 0; i < found.size(); ++i)
        order.emplace_back(d.state(d.smallest(found[i])), i);
      std::sort(order.begin(), order.end(),
                [](const auto &a, const auto &b) { return stateBefore(a.first, b.first); });
      for (const auto &o : order)
        result.attractors.push_back(d.describe(found[o.second], options.listStates, sync, s));
    }
    result.peakNodes = static_cast<std::uint64_t>(bdd_getnodenum());
    result.reorderings = reorderings;
  }
  if (failed()) {
    result.attractors.clear();
    result.error = bddFailure == BDD_NODENUM || bddFailure == BDD_MEMORY
                       ? limitError(options)
                       : std::string("the BDD library failed: ") + bdd_errstring(bddFailure);
  }
  return result;
}

} // namespace smc::engine::analysis
