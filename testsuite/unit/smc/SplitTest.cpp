// SPLIT's reading of the property in smc check: the forms accepted with
// their steps, the refusals, and the default importance function (the
// closeness of the target, ! pushed to the atoms) and --score.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Split.h"

namespace {

using smc::cli::SplitTarget;

const std::vector<std::string> nodes{"A", "B", "C", "D"};

TEST(SplitProperty, FormsAndTheirSteps) {
  struct Case {
    const char *property;
    std::uint64_t from, until;
    bool guard;
  } cases[] = {
      {"F<=10 (A & B)", 0, 10, false},
      {"F[3,8] A", 3, 8, false},
      {"F[2.5,7.5] A", 3, 7, false},   // whole steps inside the window
      {"F<=500 A", 0, 50, false},      // the runs end at step 50
      {"!D U<=12 (A & !B)", 0, 12, true},
      {"(F<=4 (A | C))", 0, 4, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.property);
    SplitTarget t;
    std::string error;
    ASSERT_TRUE(smc::cli::buildSplitTarget(c.property, nodes, std::nullopt, 50, t, error)) << error;
    EXPECT_EQ(t.from, c.from);
    EXPECT_EQ(t.until, c.until);
    EXPECT_EQ(t.guard >= 0, c.guard);
  }
}

TEST(SplitProperty, OtherFormsAreRefusedWithOneLine) {
  for (const char *property : {"G<=10 A", "A & F<=10 B", "!F<=10 A", "F<=10 G<=3 A",
                               "A U[2,5] B", "F<=10 (A U<=3 B)", "X A", "A & B"}) {
    SCOPED_TRACE(property);
    SplitTarget t;
    std::string error;
    EXPECT_FALSE(smc::cli::buildSplitTarget(property, nodes, std::nullopt, 50, t, error));
    EXPECT_EQ(error, smc::cli::splitForms);
  }
  SplitTarget t;
  std::string error;
  EXPECT_FALSE(smc::cli::buildSplitTarget("F<=10 Q", nodes, std::nullopt, 50, t, error));
  EXPECT_NE(error.find("'Q'"), std::string::npos) << error;
  EXPECT_FALSE(smc::cli::buildSplitTarget("F<=10 A", nodes, std::string("F<=2 A"), 50, t, error));
  EXPECT_EQ(error.rfind("--score: ", 0), 0u) << error;
  EXPECT_FALSE(smc::cli::buildSplitTarget("F<=10 A", nodes, std::string("A + Z"), 50, t, error));
  EXPECT_EQ(error.rfind("--score: ", 0), 0u) << error;
}

TEST(SplitProperty, DefaultScoreIsTheClosenessOfTheTarget) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char *target;
    std::vector<std::uint8_t> state;  // A B C D
    double score;
  } cases[] = {
      {"A & B & !C", {1, 0, 1, 0}, 1},        // literals that hold
      {"A & B & !C", {1, 1, 1, 0}, 2},
      {"A & B & !C", {1, 1, 0, 0}, inf},      // the target itself
      {"(A & B & C) | D", {1, 1, 0, 0}, 2},   // or: the closer part
      {"!(A | B)", {1, 0, 0, 0}, 1},          // De Morgan: !A & !B
      {"!(A & B & C)", {1, 1, 1, 0}, 0},      // !A | !B | !C, none holds
      {"A -> (B & C)", {1, 1, 0, 0}, 1},      // !A | (B & C)
      {"A + B + C >= 3", {1, 1, 0, 0}, 0},    // a comparison is one atom
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target);
    SplitTarget t;
    std::string error;
    ASSERT_TRUE(smc::cli::buildSplitTarget(std::string("F<=5 (") + c.target + ")", nodes,
                                           std::nullopt, 50, t, error))
        << error;
    smc::cli::TargetJudge judge(t);
    const smc::engine::Look l = judge.look(0, c.state.data());
    EXPECT_EQ(l.target, c.score == inf);
    if (!l.target) {
      EXPECT_EQ(l.score, c.score);
    }
  }
}

TEST(SplitProperty, ScoreExpressionAndGuard) {
  SplitTarget t;
  std::string error;
  ASSERT_TRUE(smc::cli::buildSplitTarget("!D U<=9 (A & B & C)", nodes,
                                         std::string("2 * A + B - C + time"), 50, t, error))
      << error;
  smc::cli::TargetJudge judge(t);
  const std::uint8_t s[] = {1, 1, 0, 1};
  const smc::engine::Look l = judge.look(4, s);
  EXPECT_FALSE(l.target);
  EXPECT_FALSE(l.guard);
  EXPECT_EQ(l.score, 7);
}

} // namespace
