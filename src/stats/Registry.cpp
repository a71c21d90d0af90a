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

// Each check is written as the negation of its refusal condition, so that a
// value that is not a number passes exactly where the refusal would not
// have caught it.
const Check thresholdAboveOne{[](const Params &p) { return !(p["T"] <= 1); },
                              " : must have T > 1"};
const Check thetaInsideUnit{[](const Params &p) { return !(p["theta"] >= 1 || p["theta"] <= 0); },
                            " : must have 0 < theta < 1"};
const Check deltaBelowHalf{[](const Params &p) { return !(p["delta"] >= 0.5 || p["delta"] <= 0); },
                           " : must have 0 < delta < 0.5"};
const Check shapesPositive{[](const Params &p) { return !(p["alpha"] <= 0 || p["beta"] <= 0); },
                           " : must have alpha, beta > 0"};
const Check regionInsideUnit{
    [](const Params &p) {
      const Region region = indifferenceRegion(p["theta"], p["delta"]);
      return !(region.lower <= 0 || region.upper >= 1);
    },
    " : indifference region borders 0 or 1"};
const Check priorNotCertain{
    [](const Params &p) {
      const double probH1 = priorProbabilityH1(p);
      return !(probH1 >= 1 || probH1 <= 0);
    },
    " : Prob(H_1) is either 0 or 1"};
// GSL gives NaN for very large shapes (BFT 0.5 100 1e6 1e6); the prior odds
// and every Bayes factor would then be NaN, which never decides.
const Check priorIsANumber{[](const Params &p) { return !std::isnan(priorProbabilityH1(p)); },
                           " : prior probability of H_1 is not a number"};
const Check coverageAboveZero{[](const Params &p) { return !(p["c"] <= 0); },
                              " : must have c > 0"};
// A coverage of 1 or more gives an infinite or undefined CHB bound, and a
// posterior mass that BEST could reach only by rounding.
const Check coverageBelowOne{[](const Params &p) { return !(p["c"] >= 1); }, " : must have c < 1"};

// SPRT: a success or a failure that adds 0 to the log-likelihood ratio
// (theta -+ delta round to the same value, or 1 - theta -+ delta do) leaves
// a run of such outcomes undecided for ever.
const Check sprtRegionResolvable{
    [](const Params &p) { return !(SPRT::successStep(p) == 0 || SPRT::failureStep(p) == 0); },
    " : indifference region too narrow for double precision"};
// WALD's error probabilities: below 1/2, so that A > 1 > B and the two
// thresholds lie on either side of 0.
const Check errorAlphaBelowHalf{
    [](const Params &p) { return !(p["alpha"] <= 0 || p["alpha"] >= 0.5); },
    " : must have 0 < alpha < 0.5"};
const Check errorBetaBelowHalf{
    [](const Params &p) { return !(p["beta"] <= 0 || p["beta"] >= 0.5); },
    " : must have 0 < beta < 0.5"};
// CS: a coverage of 1 gives an infinite threshold, one of 0 an empty set.
const Check coverageInsideUnit{[](const Params &p) { return !(p["c"] <= 0 || p["c"] >= 1); },
                               " : must have 0 < c < 1"};
const Check costPositive{[](const Params &p) { return !(p["cost"] <= 0); }, " : must have cost > 0"};
// A bound beyond 2^63 samples (or an infinite or undefined one, from a delta
// whose square underflows) cannot be counted to.
const Check chbBoundCountable{
    [](const Params &p) {
      const double bound = CHB::rawBound(p);
      return !(!std::isfinite(bound) || bound > std::ldexp(1.0, 63));
    },
    " : sample bound too large"};

template <class T> std::unique_ptr<Test> make(const TestSpec &spec) {
  return std::make_unique<T>(spec);
}

const ParamSpec theta{"theta", "theta"};
const ParamSpec threshold{"T", "threshold T"};
const ParamSpec alpha{"alpha", "alpha"};
const ParamSpec beta{"beta", "beta"};
const ParamSpec regionDelta{"delta", "indifference region delta"};
const ParamSpec halfWidth{"delta", "delta"};
const ParamSpec coverage{"c", "coverage probability"};
const ParamSpec errorAlpha{"alpha", "type I error alpha"};
const ParamSpec errorBeta{"beta", "type II error beta"};

} // namespace

const std::vector<TestRow> &registry() {
  static const std::vector<TestRow> rows = {
      {"LAI",
       "Lai",
       "Lai's test",
       Family::Hypothesis,
       {theta, {"cost", "cost per sample"}},
       {thetaInsideUnit, costPositive},
       make<Lai>},
      {"BFT",
       "BFT",
       "Bayes Factor test",
       Family::Hypothesis,
       {theta, threshold, alpha, beta},
       {thresholdAboveOne, thetaInsideUnit, shapesPositive, priorNotCertain, priorIsANumber},
       make<BFT>},
      {"SPRT",
       "SPRT",
       "Sequential Probability Ratio Test",
       Family::Hypothesis,
       {theta, threshold, regionDelta},
       {thresholdAboveOne, thetaInsideUnit, deltaBelowHalf, regionInsideUnit, sprtRegionResolvable},
       make<SPRT>},
      {"BFTI",
       "BFTI",
       "Bayes Factor test with indifference region",
       Family::Hypothesis,
       {theta, threshold, alpha, beta, regionDelta},
       {thresholdAboveOne, thetaInsideUnit, shapesPositive, deltaBelowHalf, regionInsideUnit,
        priorNotCertain, priorIsANumber},
       make<BFTI>},
      {"WALD",
       "WALD",
       "Wald's test by error probabilities",
       Family::Hypothesis,
       {theta, regionDelta, errorAlpha, errorBeta},
       {thetaInsideUnit, deltaBelowHalf, errorAlphaBelowHalf, errorBetaBelowHalf, regionInsideUnit,
        sprtRegionResolvable},
       make<ErrorRateSprt>},
      {"CHB",
       "CHB",
       "Chernoff-Hoeffding bound",
       Family::Estimation,
       {halfWidth, coverage},
       {deltaBelowHalf, coverageAboveZero, coverageBelowOne, chbBoundCountable},
       make<CHB>},
      {"BEST",
       "BEST",
       "Bayesian estimation",
       Family::Estimation,
       {halfWidth, coverage, alpha, beta},
       {deltaBelowHalf, coverageAboveZero, coverageBelowOne, shapesPositive},
       make<BayesEstim>},
      {"CS",
       "CS",
       "Confidence sequence",
       Family::Estimation,
       {halfWidth, coverage},
       {deltaBelowHalf, coverageInsideUnit},
       make<ConfidenceSequence>},
  };
  return rows;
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

const TestRow *findRow(const std::string &line) {
  std::string word = firstWord(line);
  for (char &ch : word)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const TestRow &row : registry())
    if (word == row.keyword)
      return &row;
  return nullptr;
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
  for (const ParamSpec &param : row.params) {
    // A failed extraction stores 0 (or the nearest finite value for a number
    // out of range) and fails the stream, so every later read leaves its
    // value at 0; the checks then refuse it.
    double value = 0;
    in >> value;
    described.params.add(param.name, value);
    described.label += " " + formatNumber(value);
  }
  Built built;
  for (const Check &check : row.checks)
    if (!check.holds(described.params)) {
      built.error = ParamError{line, check.message};
      return built;
    }
  built.test = row.make(described);
  return built;
}

} // namespace smc
