// The test model: what a freshly built test holds and how it records a
// decision, the number format of labels and estimates, and the parameter
// reading convention (error values, missing and malformed numbers).
#include <gtest/gtest.h>

#include "Support.h"

#include <cmath>
#include <string>

#include "SPRT.h"

namespace {

// Builds SPRT objects from specification lines through the helpers of Support.h and checks what
// they report from the outside. A line is parsed, range-checked and turned into a label before any
// assertion runs, so the tests of labels and messages need no samples. Accepted lines go through
// built, while refused ones go through buildLine, which hands back the error for inspection. Each
// case builds its own object, so no verdict leaks from one to the next.
TEST(Construction, StartsUndecidedWithTheCanonicalLabel) {
  auto sprt = built<smc::SPRT>("   sprt 0.90 1000.0 0.05 extra\r");
  EXPECT_EQ(sprt->label(), "sprt 0.9 1000 0.05");
  EXPECT_EQ(sprt->verdict(), smc::Verdict::Undecided);
  EXPECT_EQ(sprt->samples(), 0u);
  EXPECT_EQ(sprt->successes(), 0u);
  const smc::Result result = sprt->result();
  EXPECT_EQ(result.keyword, "SPRT") << "the registry's keyword, whatever the case written";
  EXPECT_EQ(result.family, smc::Family::Hypothesis);
  ASSERT_EQ(result.parameters.all().size(), 3u);
  EXPECT_EQ(result.parameters.find("theta"), 0.9);
  EXPECT_EQ(result.parameters.find("T"), 1000);
  EXPECT_EQ(result.parameters.find("delta"), 0.05);
  EXPECT_EQ(result.parameters.find("cost"), std::nullopt) << "a parameter SPRT does not have";
  // An absent estimate is an empty optional and not 0, which would read as a real estimate of
  // probability zero.
  EXPECT_FALSE(result.estimate.has_value());
}

// update records the counts of the deciding call only, keeps the verdict
// afterwards, and reset forgets it.
TEST(Construction, UpdateRecordsTheDecidingCountsOnce) {
  auto test = built<smc::SPRT>("SPRT 0.5 100 0.1");
  // Each success adds ln(0.6/0.4) = 0.4055, so 11 give 4.460, still below ln 100 = 4.605, and 12
  // give 4.866, above it.
  EXPECT_EQ(test->update(11, 11), smc::Verdict::Undecided);
  EXPECT_EQ(test->samples(), 0u);
  EXPECT_EQ(test->update(12, 12), smc::Verdict::Accept);
  // On a fresh test (100, 0) would give 100 ln(0.4/0.6) = -40.5 and reject, so Accept can only
  // come from the stored verdict.
  EXPECT_EQ(test->update(100, 0), smc::Verdict::Accept) << "a decided test ignores later counts";
  EXPECT_EQ(test->samples(), 12u);
  EXPECT_EQ(test->successes(), 12u);
  EXPECT_EQ(test->result().verdict, smc::Verdict::Accept);
  test->reset();
  EXPECT_EQ(test->verdict(), smc::Verdict::Undecided);
  EXPECT_EQ(test->samples(), 0u);
  // Twelve failures give -4.866, below -ln 100. Reject therefore shows that reset freed the
  // verdict as well as the counts.
  EXPECT_EQ(test->update(12, 0), smc::Verdict::Reject);
}

// The format is that of printf's %g with precision 6: exponent notation is used when the decimal
// exponent is below -4 or at least 6. So 999999, with exponent 5, stays fixed and 1000000, with
// exponent 6, becomes 1e+06.
TEST(FormatNumber, WritesWhatADefaultStreamWrites) {
  struct Case {
    double value;
    const char *expected;
    const char *why;
  } cases[] = {
      {0.90, "0.9", "trailing zeros dropped"},
      {1000.0, "1000", "no decimal point for a whole number"},
      {1000000, "1e+06", "exponent notation from 1e6 on"},
      {999999, "999999", "largest six-digit number stays fixed"},
      {1234567, "1.23457e+06", "rounded to six digits in exponent notation"},
      {123456.7, "123457", "rounded to six significant digits"},
      {0.00001, "1e-05", "exponent notation below 1e-4"},
      {0.0001, "0.0001", "1e-4 itself stays fixed"},
      {0.123456789, "0.123457", "six significant digits"},
      {1.0 / 3, "0.333333", "an estimate of one third"},
      {0.0, "0", "zero"},
      {-0.25, "-0.25", "sign kept"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(smc::formatNumber(c.value), c.expected) << c.why;
}

// The label is put together from the keyword as typed and the parsed doubles, not cut out of the
// line. Its rounding loses information: 0.123456789 and 0.123457 give the same label.
TEST(Label, InitRewritesSpecToTheCanonicalLabel) {
  struct Case {
    const char *line;
    const char *label;
    const char *why;
  } cases[] = {
      {"   sprt 0.90 1000.0 0.05 extra", "sprt 0.9 1000 0.05",
       "blanks and trailing words dropped, keyword case kept, numbers rewritten"},
      {"SPRT\t5e-1\t1E2\t.1", "SPRT 0.5 100 0.1", "tabs and other spellings of the numbers"},
      {"Sprt +0.5 1000000 0.1\r", "Sprt 0.5 1e+06 0.1", "exponent notation; CR ignored"},
      {"SPRT 0.123456789 10 0.00001", "SPRT 0.123457 10 1e-05", "rounded and small numbers"},
      {"SPRT 0.5 10 0.1x", "SPRT 0.5 10 0.1", "what follows the last number is not looked at"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(built<smc::SPRT>(c.line)->label(), c.label) << c.why;
}

// The message shows how far the reading got, because SPRT checks T before theta and theta before
// delta. In "SPRT x 10 0.1" the failed theta leaves T at 0 too, so T is reported. An overflowing T
// is stored as the largest double, passes T > 1, and leaves the unread delta to be refused.
TEST(ParamError, LineAsReadThenTheMessage) {
  struct Case {
    const char *line;
    const char *message;
    const char *why;
  } cases[] = {
      {"SPRT 0.5 1 0.1", " : must have T > 1", "the plain form"},
      {"   sprt 0.50 1 0.1 extra", " : must have T > 1", "the line unchanged, blanks and all"},
      {"SPRT 0.5 1 0.1\r", " : must have T > 1", "a CR at the end stays in the line"},
      // Missing and malformed numbers leave fields at 0 (a failed read
      // also stops every later read), which the range checks refuse.
      {"SPRT", " : must have T > 1", "no number at all"},
      {"SPRT 0.5", " : must have T > 1", "T missing"},
      {"SPRT 0.5 10", " : must have 0 < delta < 0.5", "delta missing"},
      {"SPRT x 10 0.1", " : must have T > 1", "malformed theta stops the reading"},
      {"SPRT 0.5 ten 0.1", " : must have T > 1", "malformed T"},
      {"SPRT 0.5,10,0.1", " : must have T > 1", "commas are no separators"},
      {"SPRT 0.5 10 -", " : must have 0 < delta < 0.5", "a lone sign is no number"},
      {"SPRT 0.5 1e999 0.1", " : must have 0 < delta < 0.5",
       "an out-of-range T fails the stream, so delta is never read"},
  };
  for (const Case &c : cases) {
    const smc::Built b = buildLine(c.line);
    EXPECT_EQ(b.test, nullptr) << c.why;
    // The error keeps the line byte for byte, with its blanks and any CR, whereas a label would
    // have normalised them.
    EXPECT_EQ(b.error.line, c.line) << c.why;
    EXPECT_EQ(b.error.reason, c.message) << c.why;
    EXPECT_EQ(b.error.text(), std::string(c.line) + c.message) << c.why;
  }
}

} // namespace
