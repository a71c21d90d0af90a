// Randomised cross-check of the fast evaluator against the direct one of
// Direct.h. Random formulas and traces from a fixed seed; on every prefix
// the fast evaluator's three values must equal the direct three-valued ones
// at every position, and on the whole trace its verdicts must equal the
// direct two-valued ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Direct.h"
#include "Evaluator.h"
#include "Parser.h"

namespace {

using bltltest::Gen;
using bltltest::Trace;
using bltltest::value;

TEST(CrossCheck, FastEvaluatorAgreesWithTheDefinitions) {
  Gen gen;
  const std::vector<std::string> columns = {"time", "a", "b", "x"};
  int decidedEarly = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = gen.formula(4);
    bltl::ParseResult parsed = bltl::parseProperty(text);
    ASSERT_TRUE(parsed.diags.empty()) << text << ": " << parsed.diags[0].message;
    ASSERT_TRUE(bltl::resolveNames(parsed.formula, columns, text).empty());
    const bltl::Formula &f = parsed.formula;
    Trace t = gen.trace();
    bltl::Evaluator fast(f);
    size_t n = 0;
    while (n < t.rows.size()) {
      // Add a random number of rows, then evaluate the prefix.
      size_t add = 1 + gen.pick(4);
      for (; add > 0 && n < t.rows.size(); --add)
        fast.addRow(t.rows[n++].data());
      bool final = n == t.rows.size() && gen.pick(2) == 0;
      bltl::Value v = fast.evaluate(final);
      const std::vector<unsigned char> &got = fast.rootValues();
      ASSERT_EQ(n, got.size());
      for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(value(f, f.root, t, n, final, i, t.rows[n - 1][0]), got[i])
            << text << "\nat position " << i << " of a prefix of " << n << " rows of "
            << t.rows.size() << (final ? ", final" : "") << ", round " << round;
      ASSERT_EQ(got[0], v);
      if (v != bltl::Unknown && n < t.rows.size())
        ++decidedEarly;
    }
    // The whole trace, two-valued.
    bltl::Value v = fast.evaluate(true);
    for (size_t i = 0; i < n; ++i)
      ASSERT_EQ(value(f, f.root, t, n, true, i, 0), fast.rootValues()[i]) << text << ", round " << round;
    ASSERT_NE(bltl::Unknown, v);
  }
  // The prefixes exercise early decisions, not only the final pass.
  EXPECT_GT(decidedEarly, 300);
}

} // namespace
