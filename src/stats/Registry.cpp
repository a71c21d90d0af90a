// The registry: the shared range checks, written once, and the table of
// rows, one per test, in the order of the usage text.
#include "Registry.h"

#include <cctype>
#include <cmath>
#include <sstream>

#include "BFT.h"
#include "BFTI.h"
#include "BayesEstim.h"
#include "CHB.h"
#include "ConfidenceSequence.h"
#include "ErrorRateSprt.h"
#include "Lai.h"
#include "Prior.h"
#include "Region.h"
#include "SPRT.h"

namespace smc {

namespace {

// One parameter of a row: the member of the class's Parameters that it
// fills, and how results and the usage text name it.
template <class P> struct Field {
  double P::*member;
  ParamSpec spec;
};

// One range check on a class's typed parameters and the message of its
// refusal, which begins with " : ".
template <class P> struct Rule {
  bool (*holds)(const P &p);
  const char *message;
};

// Each check is written as the negation of its refusal condition, so that a
// value that is not a number passes exactly where the refusal would not
// have caught it. The shared ones are templates over the parameter structs
// that have the members they read.
template <class P>
const Rule<P> thresholdAboveOne{[](const P &p) { return !(p.T <= 1); }, " : must have T > 1"};
template <class P>
const Rule<P> thetaInsideUnit{[](const P &p) { return !(p.theta >= 1 || p.theta <= 0); },
                              " : must have 0 < theta < 1"};
template <class P>
const Rule<P> deltaBelowHalf{[](const P &p) { return !(p.delta >= 0.5 || p.delta <= 0); },
                             " : must have 0 < delta < 0.5"};
template <class P>
const Rule<P> shapesPositive{[](const P &p) { return !(p.alpha <= 0 || p.beta <= 0); },
                             " : must have alpha, beta > 0"};
template <class P>
const Rule<P> regionInsideUnit{
    [](const P &p) {
      const Region region = indifferenceRegion(p.theta, p.delta);
      return !(region.lower <= 0 || region.upper >= 1);
    },
    " : indifference region borders 0 or 1"};
// The prior of BFT and BFTI, at the test's own border of H_1.
template <class C>
const Rule<typename C::Parameters> priorNotCertain{
    [](const typename C::Parameters &p) {
      const double probH1 = priorProbabilityH1(C::h1Border(p), p.alpha, p.beta);
      return !(probH1 >= 1 || probH1 <= 0);
    },
    " : Prob(H_1) is either 0 or 1"};
// GSL gives NaN for very large shapes (BFT 0.5 100 1e6 1e6); the prior odds
// and every Bayes factor would then be NaN, which never decides.
template <class C>
const Rule<typename C::Parameters> priorIsANumber{
    [](const typename C::Parameters &p) {
      return !std::isnan(priorProbabilityH1(C::h1Border(p), p.alpha, p.beta));
    },
    " : prior probability of H_1 is not a number"};
template <class P>
const Rule<P> coverageAboveZero{[](const P &p) { return !(p.c <= 0); }, " : must have c > 0"};
// A coverage of 1 or more gives an infinite or undefined CHB bound, and a
// posterior mass that BEST could reach only by rounding.
template <class P>
const Rule<P> coverageBelowOne{[](const P &p) { return !(p.c >= 1); }, " : must have c < 1"};

// SPRT: a success or a failure that adds 0 to the log-likelihood ratio
// (theta -+ delta round to the same value, or 1 - theta -+ delta do) leaves
// a run of such outcomes undecided for ever.
template <class P>
const Rule<P> sprtRegionResolvable{
    [](const P &p) {
      return !(SPRT::successStep(p.theta, p.delta) == 0 || SPRT::failureStep(p.theta, p.delta) == 0);
    },
    " : indifference region too narrow for double precision"};
// WALD's error probabilities: below 1/2, so that A > 1 > B and the two
// thresholds lie on either side of 0.
const Rule<ErrorRateSprt::Parameters> errorAlphaBelowHalf{
    [](const ErrorRateSprt::Parameters &p) { return !(p.alpha <= 0 || p.alpha >= 0.5); },
    " : must have 0 < alpha < 0.5"};
const Rule<ErrorRateSprt::Parameters> errorBetaBelowHalf{
    [](const ErrorRateSprt::Parameters &p) { return !(p.beta <= 0 || p.beta >= 0.5); },
    " : must have 0 < beta < 0.5"};
// CS: a coverage of 1 gives an infinite threshold, one of 0 an empty set.
const Rule<ConfidenceSequence::Parameters> coverageInsideUnit{
    [](const ConfidenceSequence::Parameters &p) { return !(p.c <= 0 || p.c >= 1); },
    " : must have 0 < c < 1"};
const Rule<Lai::Parameters> costPositive{[](const Lai::Parameters &p) { return !(p.cost <= 0); },
                                         " : must have cost > 0"};
// A bound beyond 2^63 samples (or an infinite or undefined one, from a delta
// whose square underflows) cannot be counted to.
const Rule<CHB::Parameters> chbBoundCountable{
    [](const CHB::Parameters &p) {
      const double bound = CHB::rawBound(p);
      return !(!std::isfinite(bound) || bound > std::ldexp(1.0, 63));
    },
    " : sample bound too large"};

const ParamSpec theta{"theta", "theta"};
const ParamSpec threshold{"T", "threshold T"};
const ParamSpec alpha{"alpha", "alpha"};
const ParamSpec beta{"beta", "beta"};
const ParamSpec regionDelta{"delta", "indifference region delta"};
const ParamSpec halfWidth{"delta", "delta"};
const ParamSpec coverage{"c", "coverage probability"};
const ParamSpec errorAlpha{"alpha", "type I error alpha"};
const ParamSpec errorBeta{"beta", "type II error beta"};
const ParamSpec cost{"cost", "cost per sample"};

// The row of class C: its parameters in reading order, each a member of
// C::Parameters, and its checks in order. Every member is read from the
// line (the static_assert), so no parameter of a test is left unset.
// A parameter that bounds the error, by its member.
template <class P> struct Level {
  double P::*member;
  ErrorLevel::Kind kind;
};

template <class C, std::size_t N>
TestRow row(const char *keyword, const char *shown, const char *title, Family family,
            const Field<typename C::Parameters> (&fields)[N],
            std::vector<Rule<typename C::Parameters>> checks,
            std::vector<Level<typename C::Parameters>> levels = {}) {
  using P = typename C::Parameters;
  static_assert(sizeof(P) == N * sizeof(double), "every parameter of the class is in its row");
  std::vector<Field<P>> list(fields, fields + N);
  TestRow r{keyword, shown, title, family, {}, {}, {}, nullptr};
  for (const Field<P> &field : list)
    r.params.push_back(field.spec);
  for (const Level<P> &level : levels)
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].member == level.member)
        r.errorLevels.push_back({i, level.kind});
  for (const Rule<P> &check : checks)
    r.refusals.push_back(check.message);
  r.make = [list, checks](const TestSpec &spec, const std::vector<double> &values,
                          const char *&refusal) -> std::unique_ptr<Test> {
    P p{};
    for (std::size_t i = 0; i < list.size(); ++i)
      p.*(list[i].member) = values.at(i);
    for (const Rule<P> &check : checks)
      if (!check.holds(p)) {
        refusal = check.message;
        return nullptr;
      }
    return std::make_unique<C>(spec, p);
  };
  return r;
}

} // namespace

const std::vector<TestRow> &registry() {
  using L = Lai::Parameters;
  using B = BFT::Parameters;
  using S = SPRT::Parameters;
  using I = BFTI::Parameters;
  using W = ErrorRateSprt::Parameters;
  using H = CHB::Parameters;
  using E = BayesEstim::Parameters;
  using Q = ConfidenceSequence::Parameters;
  static const std::vector<TestRow> rows = {
      row<Lai>("LAI", "Lai", "Lai's test", Family::Hypothesis,
               {{&L::theta, theta}, {&L::cost, cost}}, {thetaInsideUnit<L>, costPositive}),
      row<BFT>("BFT", "BFT", "Bayes Factor test", Family::Hypothesis,
               {{&B::theta, theta}, {&B::T, threshold}, {&B::alpha, alpha}, {&B::beta, beta}},
               {thresholdAboveOne<B>, thetaInsideUnit<B>, shapesPositive<B>, priorNotCertain<BFT>,
                priorIsANumber<BFT>}),
      row<SPRT>("SPRT", "SPRT", "Sequential Probability Ratio Test", Family::Hypothesis,
                {{&S::theta, theta}, {&S::T, threshold}, {&S::delta, regionDelta}},
                {thresholdAboveOne<S>, thetaInsideUnit<S>, deltaBelowHalf<S>, regionInsideUnit<S>,
                 sprtRegionResolvable<S>}),
      row<BFTI>("BFTI", "BFTI", "Bayes Factor test with indifference region", Family::Hypothesis,
                {{&I::theta, theta},
                 {&I::T, threshold},
                 {&I::alpha, alpha},
                 {&I::beta, beta},
                 {&I::delta, regionDelta}},
                {thresholdAboveOne<I>, thetaInsideUnit<I>, shapesPositive<I>, deltaBelowHalf<I>,
                 regionInsideUnit<I>, priorNotCertain<BFTI>, priorIsANumber<BFTI>}),
      row<ErrorRateSprt>(
          "WALD", "WALD", "Wald's test by error probabilities", Family::Hypothesis,
          {{&W::theta, theta},
           {&W::delta, regionDelta},
           {&W::alpha, errorAlpha},
           {&W::beta, errorBeta}},
          {thetaInsideUnit<W>, deltaBelowHalf<W>, errorAlphaBelowHalf, errorBetaBelowHalf,
           regionInsideUnit<W>, sprtRegionResolvable<W>},
          {{&W::alpha, ErrorLevel::Kind::Error}, {&W::beta, ErrorLevel::Kind::Error}}),
      row<CHB>("CHB", "CHB", "Chernoff-Hoeffding bound", Family::Estimation,
               {{&H::delta, halfWidth}, {&H::c, coverage}},
               {deltaBelowHalf<H>, coverageAboveZero<H>, coverageBelowOne<H>, chbBoundCountable},
               {{&H::c, ErrorLevel::Kind::Coverage}}),
      row<BayesEstim>(
          "BEST", "BEST", "Bayesian estimation", Family::Estimation,
          {{&E::delta, halfWidth}, {&E::c, coverage}, {&E::alpha, alpha}, {&E::beta, beta}},
          {deltaBelowHalf<E>, coverageAboveZero<E>, coverageBelowOne<E>, shapesPositive<E>}),
      row<ConfidenceSequence>("CS", "CS", "Confidence sequence", Family::Estimation,
                              {{&Q::delta, halfWidth}, {&Q::c, coverage}},
                              {deltaBelowHalf<Q>, coverageInsideUnit},
                              {{&Q::c, ErrorLevel::Kind::Coverage}}),
  };
  return rows;
}

const TestRow *findRow(const std::string &line) {
  std::string word = firstWord(line);
  for (char &ch : word)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const TestRow &row : registry())
    if (word == row.keyword)
      return &row;
  return nullptr;
}

std::string firstWord(const std::string &line, std::string::size_type *end) {
  std::string::size_type i = 0;
  while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
    ++i;
  std::string::size_type j = i;
  while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])))
    ++j;
  if (end != nullptr)
    *end = j;
  return line.substr(i, j - i);
}

std::string usageLine(const TestRow &row) {
  std::string line = std::string(" ") + row.title + ": " + row.shown;
  for (const ParamSpec &param : row.params)
    line += std::string(" <") + param.usage + ">";
  return line;
}

Built buildTest(const TestRow &row, const std::string &line, const SeedSource &seed) {
  std::string::size_type end = 0;
  const std::string keyword = firstWord(line, &end);
  std::istringstream in(line.substr(end));
  TestSpec described{keyword, row.keyword, row.family, Params(), seed};
  std::vector<double> values;
  Built built;
  for (const ParamSpec &param : row.params) {
    // A failed extraction stores 0 (or the nearest finite value for a number
    // out of range) and fails the stream, so every later read leaves its
    // value at 0; the checks then refuse it.
    double value = 0;
    if (!in.fail()) {
      in >> std::ws;
      const bool nothingLeft = in.eof();
      in >> value;
      if (in.fail())
        built.unread = ParamError{
            line, std::string(nothingLeft ? ": missing the " : ": bad number for the ") +
                      param.usage};
    }
    values.push_back(value);
    described.params.add(param.name, value);
    described.label += " " + formatNumber(value);
  }
  const char *refusal = "";
  built.test = row.make(described, values, refusal);
  if (built.test == nullptr)
    built.error = ParamError{line, refusal};
  return built;
}

} // namespace smc
