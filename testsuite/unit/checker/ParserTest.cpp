// The property parser: accepted properties with their fully parenthesised
// form, rejected ones with their exact message and position.
#include <gtest/gtest.h>

#include <string>

#include "Parser.h"

namespace {

// Each input goes through parse, print, parse, print. The first print is compared with a
// hand-written text, which pins precedence and associativity; the second must repeat the first, so
// the printed form has to be valid input that means the same. The loop covers the whole table
// unless a property fails to parse, which ends the test there.
TEST(Parser, AcceptsAndPrintsFullyParenthesised) {
  // The expected text is a normal form, not an echo of the input: the short bound '<=2' comes back
  // as '[0,2]', '1e1' as '10', and quotes stay only on names that would otherwise read as reserved
  // words, so "plain" loses them and "F" keeps them.
  struct Case {
    const char *input;
    const char *printed;
    const char *why;
  } cases[] = {
      {"p", "p", "a numeric name alone is a formula"},
      {"3", "3", "so is a number"},
      {"true & false", "(true & false)", "constants"},
      {"a | b & c", "(a | (b & c))", "& binds tighter than |"},
      {"a & b | c & d", "((a & b) | (c & d))", ""},
      {"a | b | c", "((a | b) | c)", "| is left associative"},
      {"a -> b -> c", "(a -> (b -> c))", "-> is right associative"},
      {"a | b -> c", "((a | b) -> c)", "-> binds loosest"},
      {"a U<=2 b U[1,3] c", "(a U[0,2] (b U[1,3] c))", "U is right associative"},
      {"a U<=2 b & c", "((a U[0,2] b) & c)", "U binds tighter than &"},
      {"!a U<=1 b", "((!a) U[0,1] b)", "prefix operators bind tighter than U"},
      {"F<=10 x <= 3", "(F[0,10] (x <= 3))", "a comparison is one operand of F"},
      {"G[2.5,1e1] F<=0.5 X p", "(G[2.5,10] (F[0,0.5] (X p)))", "nested prefix operators"},
      {"!x + 1", "(!(x + 1))", "! applies to the whole sum"},
      {"a + b * c - d / e", "((a + (b * c)) - (d / e))", "arithmetic precedence"},
      {"a - b - c", "((a - b) - c)", "- is left associative"},
      {"--x", "(-(-x))", "negation nests"},
      {"a--b", "(a - (-b))", "binary minus then negation"},
      {"x->y", "(x -> y)", "'->' is one token"},
      {"-(x * 2) >= 1.5e-3", "((-(x * 2)) >= 0.0015)", "exponent with sign"},
      {"x != 1E+2", "(x != 100)", "capital E and a plus sign"},
      {"(((p)))", "p", "parentheses make no nodes"},
      {"(a < 1) & (b == 2)", "((a < 1) & (b == 2))", "comparisons under &"},
      {"Fx & Xy & Utrue", "((Fx & Xy) & Utrue)", "names are matched longest first"},
      {"\"F\" & \"X\" | \"true\"", "((\"F\" & \"X\") | \"true\")", "quoted reserved names"},
      {"\"plain\"", "plain", "a quoted ordinary name prints bare"},
      {"F<=1 # a comment\n  p # another\n", "(F[0,1] p)", "comments and line breaks"},
      {"0.1 + 0.2", "(0.1 + 0.2)", "shortest round-trip numbers"},
      {"F[0,0] p", "(F[0,0] p)", "an empty-width window is allowed"},
      {"time >= 5", "(time >= 5)", "time is an ordinary name"},
      {"and & !not | or", "((and & (!not)) | or)", "other languages' operator words are names"},
      {"a U[0,1] b U[0,2] c -> F<=1 d", "((a U[0,1] (b U[0,2] c)) -> (F[0,1] d))", ""},
  };
  for (const Case &c : cases) {
    bltl::ParseResult r = bltl::parseProperty(c.input);
    // The message after << is evaluated only when the assertion fails, so front() is called only
    // on a list that has an entry.
    ASSERT_TRUE(r.diags.empty()) << c.input << ": " << r.diags.front().message;
    std::string printed = bltl::toText(r.formula);
    EXPECT_EQ(c.printed, printed) << c.input << " (" << c.why << ")";
    // The printed form parses back to the same formula.
    bltl::ParseResult again = bltl::parseProperty(printed);
    ASSERT_TRUE(again.diags.empty()) << printed;
    // Texts are compared, not trees. Since parentheses make no nodes, the added ones do not pile
    // up: 'a | b & c' prints as '(a | (b & c))', and that prints as itself.
    EXPECT_EQ(printed, bltl::toText(again.formula)) << c.input;
  }
}

TEST(Parser, RejectsWithPositionAndMessage) {
  // Lines and columns count from 1. An error at the end of the property points one past its last
  // character, so 'p &' with its three characters gives column 4. An operand of the wrong kind is
  // reported at the operator, as in '(A & B) + 1' at column 9, and a malformed number at its first
  // character.
  struct Case {
    const char *input;
    int line, col;
    const char *message;
  } cases[] = {
      {"", 1, 1, "the property is empty"},
      {"  # only a comment\n", 2, 1, "the property is empty"},
      {"p &", 1, 4, "expected an operand, found the end of the property"},
      {"(p & q", 1, 7, "expected ')' to match the '(' at 1:1, found the end of the property"},
      {"(p\n & (q r)", 2, 7, "expected ')' to match the '(' at 2:4, found 'r'"},
      {"p q", 1, 3, "expected an operator or the end of the property, found 'q'"},
      {"(p))", 1, 4, "expected an operator or the end of the property, found ')'"},
      {"(A & B) + 1", 1, 9, "the left operand of '+' is a formula; it must be a number"},
      {"1 + (A & B)", 1, 3, "the right operand of '+' is a formula; it must be a number"},
      {"x < true", 1, 3, "the right operand of '<' is a formula; it must be a number"},
      {"-(x > 1)", 1, 1, "the operand of '-' is a formula; it must be a number"},
      {"a < b < c", 1, 7, "comparisons do not chain: write 'a < b & b < c' for 'a < b < c'"},
      {"F p", 1, 3, "expected '<=' or '[' after 'F', found 'p'"},
      {"G(p)", 1, 2, "expected '<=' or '[' after 'G', found '('"},
      {"p U q", 1, 5, "expected '<=' or '[' after 'U', found 'q'"},
      {"F<=-1 p", 1, 4, "expected a non-negative number in the bound of 'F', found '-'"},
      {"F[1 2] p", 1, 5, "expected ',' in the bound of 'F', found number '2'"},
      {"F[1,2 p", 1, 7, "expected ']' in the bound of 'F', found 'p'"},
      {"G[3,2] p", 1, 2, "the lower bound exceeds the upper bound in the bound of 'G'"},
      {"F<=1e400 p", 1, 4, "number '1e400' is out of range"},
      {"x > 1.", 1, 5, "expected a digit after the decimal point"},
      {"x > 1e+", 1, 5, "expected the digits of the exponent"},
      {"x = 1", 1, 3, "unexpected '=': equality is written '=='"},
      {"x @ 1", 1, 3, "unexpected character '@'"},
      {"x & \x01", 1, 5, "unexpected character '\\x01'"},
      {"\"3x\"", 1, 1, "expected a name after '\"'"},
      {"\"ab c\"", 1, 1, "expected '\"' to end the quoted name 'ab'"},
      {"X", 1, 2, "expected an operand, found the end of the property"},
      {"F <= 3", 1, 7, "expected an operand, found the end of the property"},
      {"true + 1", 1, 6, "the left operand of '+' is a formula; it must be a number"},
      // Other languages' Boolean operators: the error says how this one writes them.
      {"p && q", 1, 4, "expected an operand, found '&' ('&&' is written '&')"},
      {"p || q", 1, 4, "expected an operand, found '|' ('||' is written '|')"},
      {"p and q", 1, 3,
       "expected an operator or the end of the property, found 'and' ('and' is "
       "written '&')"},
      {"p OR q", 1, 3,
       "expected an operator or the end of the property, found 'OR' ('OR' is "
       "written '|')"},
      {"not p", 1, 5,
       "expected an operator or the end of the property, found 'p' ('not' is "
       "written '!')"},
      {"F<=3 (p & not q)", 1, 15,
       "expected ')' to match the '(' at 1:6, found 'q' ('not' is "
       "written '!')"},
      {"p & & q", 1, 5, "expected an operand, found '&'"},
      {"and q", 1, 5, "expected an operator or the end of the property, found 'q'"},
  };
  for (const Case &c : cases) {
    bltl::ParseResult r = bltl::parseProperty(c.input);
    // Parsing reports one error even when more is wrong: '(p\n & (q r)' leaves both parentheses
    // open, but only the inner one is named. The assertion also guards the index 0 used below.
    ASSERT_EQ(1u, r.diags.size()) << c.input;
    EXPECT_EQ(c.message, r.diags[0].message) << c.input;
    EXPECT_EQ(c.line, r.diags[0].line) << c.input;
    EXPECT_EQ(c.col, r.diags[0].col) << c.input;
  }
}

// Nesting is limited so that no property can exhaust the parser's stack;
// long flat chains are not nesting and stay unlimited.
TEST(Parser, LimitsNestingNotLength) {
  // Exactly at the limit: maxDepth opening parentheses around one name must still parse.
  std::string deep(bltl::maxDepth, '(');
  deep += "p" + std::string(bltl::maxDepth, ')');
  EXPECT_TRUE(bltl::parseProperty(deep).diags.empty()) << "maxDepth levels are allowed";

  // One more pair is the smallest input over the limit. The expected message spells out 1000 while
  // the inputs are built from maxDepth, so a change of the limit has to keep the two in step.
  std::string deeper = "(" + deep + ")";
  bltl::ParseResult r = bltl::parseProperty(deeper);
  ASSERT_EQ(1u, r.diags.size());
  EXPECT_EQ("the property is nested more than 1000 levels deep", r.diags[0].message);

  // Prefix operators nest without any parentheses, so they must count towards the same limit. The
  // input is far beyond it and must end in a single diagnostic.
  std::string nots(100000, '!');
  r = bltl::parseProperty(nots + "p");
  ASSERT_EQ(1u, r.diags.size());
  EXPECT_EQ("the property is nested more than 1000 levels deep", r.diags[0].message);

  std::string chain = "p";
  for (int k = 0; k < 100000; ++k)
    chain += " & p";
  r = bltl::parseProperty(chain);
  EXPECT_TRUE(r.diags.empty());
  // The loop adds 100000 terms to the first 'p': 100001 name nodes and 100000 '&' nodes make
  // 200001. Repeated names are therefore not shared between operands.
  EXPECT_EQ(200001u, r.formula.nodes.size());
}

// Printing is linear in the output, whatever the shape: a long chain of a
// left-associative operator prints as that many opening parentheses, the
// first operand, then one closing piece per term. (Printing it by
// prepending '(' at every level took minutes for 10^6 terms.)
TEST(Parser, PrintsLongChainsWhole) {
  // The number of terms includes the first operand, so the loops below start at 1 and append one
  // term fewer than that.
  struct Case {
    const char *first, *op, *term, *tail;
    int terms;
    const char *why;
  } cases[] = {
      {"a", " | ", "b", "", 1000000, "a flat chain of formulas"},
      {"x", " + ", "1", " > 0", 200000, "a flat sum inside a comparison"},
  };
  for (const Case &c : cases) {
    std::string text = c.first;
    for (int k = 1; k < c.terms; ++k)
      text += std::string(c.op) + c.term;
    text += c.tail;
    bltl::ParseResult r = bltl::parseProperty(text);
    ASSERT_TRUE(r.diags.empty()) << c.why;
    // One opening parenthesis per operator, all at the front. With three terms, 'a | b | b' gives
    // '((', then 'a', then ' | b)' twice: '((a | b) | b)'.
    std::string chain(c.terms - 1, '(');
    chain += c.first;
    for (int k = 1; k < c.terms; ++k)
      chain += std::string(c.op) + c.term + ")";
    // A tail makes the chain the left operand of a comparison, which brings its own pair: 'x + 1 >
    // 0' becomes '((x + 1) > 0)'. With an empty tail the first character is the terminating zero,
    // and the chain stands as it is.
    std::string expected = *c.tail ? "(" + chain + c.tail + ")" : chain;
    std::string printed = bltl::toText(r.formula);
    EXPECT_EQ(expected.size(), printed.size()) << c.why;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would put both strings, millions of characters
    // long, into the failure message; the first 80 characters are enough to see the shape.
    EXPECT_TRUE(expected == printed) << c.why << ": begins " << printed.substr(0, 80);
  }
}

TEST(Parser, DiagnosticCarriesTheLine) {
  bltl::ParseResult r = bltl::parseProperty("F<=1 p\r\n\t& (q +)\n");
  ASSERT_EQ(1u, r.diags.size());
  EXPECT_EQ("bltlcheck: prop.bltl:2:8: expected an operand, found ')'\n"
            "\t& (q +)\n"
            "\t      ^\n",
            bltl::formatDiag("prop.bltl", r.diags[0]));
}

// resolveNames stores each name's column index in the formula's own nodes and returns a diagnostic
// for a name it can't find. The quoted "X" is looked up without its quotes.
TEST(Parser, ResolvesNamesAgainstColumns) {
  bltl::ParseResult r = bltl::parseProperty("a > 1 &\n  F<=1 \"X\" & zz");
  ASSERT_TRUE(r.diags.empty());
  // The property text is passed along so that the diagnostic can carry the line at fault, here the
  // second one with its indentation.
  std::vector<bltl::Diag> d =
      bltl::resolveNames(r.formula, {"time", "a", "X"}, "a > 1 &\n  F<=1 \"X\" & zz");
  ASSERT_EQ(1u, d.size());
  EXPECT_EQ(2, d[0].line);
  EXPECT_EQ(14, d[0].col);
  EXPECT_EQ("unknown variable 'zz': the trace has no such column", d[0].message);
  EXPECT_EQ("  F<=1 \"X\" & zz", d[0].source);
  // Resolving the same formula again with the columns in another order must replace the earlier
  // indices: 'a' was column 1 in the first call and is column 3 now.
  EXPECT_TRUE(bltl::resolveNames(r.formula, {"time", "zz", "X", "a"}, "").empty());
  for (const bltl::Node &n : r.formula.nodes) {
    if (n.op == bltl::Op::Name) {
      EXPECT_EQ(n.name == "zz" ? 1 : n.name == "X" ? 2 : 3, n.column) << n.name;
    }
  }
}

} // namespace
