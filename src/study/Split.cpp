// The SPLIT tests of smc check (see Split.h): the property's form, the
// importance function, and the repetitions fed to the stopping rule.
#include "Split.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "Parser.h"
#include "StateFormula.h"

namespace smc::cli {

using bltl::Op;

// Estimates by splitting the probability that a model reaches a target state within a window of
// steps. buildSplitTarget turns the property text into a SplitTarget: the formula, the node
// indices of target and guard, the window and an optional score. TargetJudge::look evaluates these
// on one state and says whether target and guard hold and how close the state is. runSplit builds
// splitters on such judges and feeds their repetitions to a SplitRule until it wants no more.
const char *const splitForms =
    "SPLIT takes a property of the form F<=b phi, F[a,b] phi or phi U<=b psi, where phi and psi "
    "are state formulas (no temporal operators)";

namespace {

bool temporal(Op op) {
  return op == Op::Next || op == Op::Until || op == Op::Eventually || op == Op::Always;
}

} // namespace

bool buildSplitTarget(const std::string &text, const std::vector<std::string> &nodes,
                      const std::optional<std::string> &score, std::uint64_t steps,
                      SplitTarget &target, std::string &error) {
  bltl::ParseResult parsed = bltl::parseProperty(text);
  if (!parsed.diags.empty()) {
    error = diagLine(parsed.diags.front());
    return false;
  }
  const std::vector<std::string> columns = stateColumns(nodes);
  bltl::Formula &f = parsed.formula;
  if (f.root < 0) {
    error = splitForms;
    return false;
  }
  // A copy, not a reference: f is moved into target further down, and the operands and bounds of
  // root are still read after that.
  const bltl::Node root = f.nodes[static_cast<std::size_t>(f.root)];
  // F may start its window later than step 0, but U is accepted only with a lower bound of 0 or
  // less. The loop below then refuses a temporal operator anywhere except at the root.
  bool form = (root.op == Op::Eventually && root.left >= 0) ||
              (root.op == Op::Until && root.lower <= 0 && root.left >= 0 && root.right >= 0);
  for (std::size_t i = 0; i < f.nodes.size(); ++i)
    if (static_cast<int>(i) != f.root && temporal(f.nodes[i].op))
      form = false;
  if (!form) {
    error = splitForms;
    return false;
  }
  // Names are resolved after the form check, so a property that is wrong in both ways gets the
  // message about its form.
  std::vector<bltl::Diag> diags = bltl::resolveNames(f, columns, text);
  if (!diags.empty()) {
    error = diagLine(diags.front());
    return false;
  }
  target.formula = std::move(f);
  if (root.op == Op::Eventually) {
    target.target = root.left;
    // -1 means that there is no guard; look() then reports the guard as holding in every state.
    target.guard = -1;
  } else {
    target.guard = root.left;
    target.target = root.right;
  }
  // The window keeps the whole steps inside the bounds: F[1.5,7.2] on a model of 100 steps gives
  // from 2 and until 7, while on one of 5 steps until is 5. An upper bound below 0 becomes 0,
  // since a negative double must not be cast to an unsigned type.
  const double lower = std::max(0.0, root.lower);
  const double upper = std::min(root.upper, static_cast<double>(steps));
  target.from = static_cast<std::uint64_t>(std::ceil(lower));
  target.until = upper < 0 ? 0 : static_cast<std::uint64_t>(std::floor(upper));
  target.score.reset();
  if (score) {
    bltl::ParseResult s = bltl::parseProperty(*score);
    if (!s.diags.empty()) {
      error = "--score: " + diagLine(s.diags.front());
      return false;
    }
    // The root is tested here as well, unlike in the property, because a score has to be
    // computable from a single state.
    for (const bltl::Node &n : s.formula.nodes)
      if (temporal(n.op)) {
        error = "--score: col " + std::to_string(n.col) +
                ": a temporal operator: the score is an expression over one state";
        return false;
      }
    diags = bltl::resolveNames(s.formula, columns, *score);
    if (!diags.empty()) {
      error = "--score: " + diagLine(diags.front());
      return false;
    }
    target.score = std::move(s.formula);
  }
  return true;
}

engine::Look TargetJudge::look(std::uint64_t t, const std::uint8_t *state) {
  const bltl::Formula &f = t_.formula;
  // One evaluation gives a value for each node of the formula, so target, guard and the closeness
  // below are all read from v.
  const std::vector<double> &v = values_.evaluate(t, state);
  engine::Look l;
  l.target = v[static_cast<std::size_t>(t_.target)] != 0;
  l.guard = t_.guard < 0 || v[static_cast<std::size_t>(t_.guard)] != 0;
  // A score given by the user replaces the built-in closeness altogether.
  if (t_.score) {
    const std::vector<double> &s = score_.evaluate(t, state);
    l.score = t_.score->root >= 0 ? s[static_cast<std::size_t>(t_.score->root)] : 0;
    return l;
  }
  // The closeness of each node being true (pos) and false (neg).
  const std::size_t n = f.nodes.size();
  pos_.resize(n);
  neg_.resize(n);
  // Relies on operands standing before their operator in f.nodes, since pos_ and neg_ of a and b
  // must already be set for this state.
  for (std::size_t i = 0; i < n; ++i) {
    const bltl::Node &node = f.nodes[i];
    // A missing operand is given index 0 only as a placeholder; the default case, which handles
    // the leaves, does not read it.
    const std::size_t a = node.left >= 0 ? static_cast<std::size_t>(node.left) : 0;
    const std::size_t b = node.right >= 0 ? static_cast<std::size_t>(node.right) : 0;
    switch (node.op) {
    // A conjunction adds up its parts, so each part that becomes true raises the score: with two
    // of three conjuncts true, A & B & C scores 2. To be false it needs just one false part, hence
    // the maximum.
    case Op::And:
      pos_[i] = pos_[a] + pos_[b];
      neg_[i] = std::max(neg_[a], neg_[b]);
      break;
    // The mirror image of And: the best alternative counts. With only B true, A | (B & C) scores
    // max(0, 1) = 1.
    case Op::Or:
      pos_[i] = std::max(pos_[a], pos_[b]);
      neg_[i] = neg_[a] + neg_[b];
      break;
    // Treated as "not a, or b", which is why the two sides take opposite tables.
    case Op::Implies:
      pos_[i] = std::max(neg_[a], pos_[b]);
      neg_[i] = pos_[a] + neg_[b];
      break;
    case Op::Not:
      pos_[i] = neg_[a];
      neg_[i] = pos_[a];
      break;
    // Any other operator counts as one unit, 1 or 0 by its truth value; a comparison that nearly
    // holds earns nothing extra.
    default:
      pos_[i] = v[i] != 0;
      neg_[i] = v[i] == 0;
      break;
    }
  }
  l.score = pos_[static_cast<std::size_t>(t_.target)];
  return l;
}

bool runSplit(const SplitLine &line, const SplitTarget &target, const engine::Program &program,
              std::uint64_t seed, std::uint64_t ordinal, std::uint64_t cap, std::uint32_t particles,
              bool grow, const engine::RepetitionMap &map, const std::atomic<bool> *cancel,
              SplitResult &result) {
  engine::SplitSettings settings;
  settings.particles = particles;
  settings.killed = splitKilled(particles);
  settings.from = target.from;
  settings.until = target.until;
  const std::uint64_t key = engine::splitKey(seed, ordinal);
  // settings is captured by reference, so a function made in a later round gets the particle count
  // of that round. Each call makes its own judge and splitter, as a judge writes to its scratch
  // vectors on every look.
  const engine::RepetitionFactory factory = [&]() -> engine::RepetitionFunction {
    auto judge = std::make_shared<TargetJudge>(target);
    auto splitter = std::make_shared<engine::Splitter>(program, *judge, settings, key, cancel);
    // The function holds on to judge as well, so the judge lives as long as the splitter that was
    // built on it.
    return [judge, splitter](std::uint64_t r) { return splitter->run(r); };
  };
  // Without grow, the starting count is also passed as the largest one, which leaves the rule no
  // room to raise it.
  SplitRule rule(line.parameters, cap, particles, grow ? splitMostParticles : particles);
  std::vector<engine::Repetition> out;
  result = SplitResult{};
  result.label = line.label;
  result.r = line.parameters.r;
  result.c = line.parameters.c;
  bool whole = true;
  while (std::uint64_t want = rule.wanted()) {
    settings.particles = rule.particles();
    // The number killed depends on the particle count, so both must be updated together before the
    // next batch.
    settings.killed = splitKilled(settings.particles);
    // Each batch starts at the number of runs already counted, so repetition numbers go on from
    // the last batch. When map returns false, its batch is not added: the result keeps the figures
    // of the earlier batches and the function returns false.
    if (!map(rule.runs(), want, factory, out)) {
      whole = false;
      break;
    }
    for (const engine::Repetition &r : out) {
      rule.add(r.estimate, r.levels);
      result.steps += r.steps;
    }
  }
  result.decided = rule.decided();
  result.estimate = rule.estimate();
  result.lower = rule.lower();
  result.upper = rule.upper();
  result.levels = rule.levels();
  result.runs = rule.runs();
  return whole;
}

} // namespace smc::cli
