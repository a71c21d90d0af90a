// The BoolNet text and .bnet readers: what they accept (shown through the
// .bn writer, which prints the model read: nodes, initial values, rules
// with the grouping the parser chose) and what they refuse, with the line.
#include <gtest/gtest.h>

#include <string>

#include "Formats.h"

using namespace smc::engine;
using namespace smc::engine::formats;

namespace {

// Two tables drive the checks: accepted texts are read, printed back with writeBn and compared
// whole, and refused texts are compared by line and message. Both go through readAs, which picks
// the reader from the D value in the row, so one loop covers both dialects. Separate tests cover
// what the tables cannot show: the lines recorded in the nodes, the text form of an error, node
// order and references in a large model, and the nesting limit.
enum class D { BoolNet, Bnet };

// The file name passed on serves only to label errors. The table of refusals compares line and
// message, so the name does not enter its expectations.
ReadResult readAs(D d, const std::string &text) {
  return d == D::BoolNet ? readBoolNet(text, "m.txt") : readBnet(text, "m.bnet");
}

// Rows are filled by position, so a new field must go at the same place in every row of the table.
struct Good {
  D dialect;
  const char *text;
  const char *bn; // the model, as writeBn prints it
  const char *why;
};

// The expected text lists initial values for all nodes first, then the rules; a node without a
// rule has only the first. In the third row Z and Y get a Random line but no rule line. In the
// fourth, C reads no gene and !0 & 1 gives 1, so it starts True, while D reads A and stays Random
// although its rule always holds.
const Good goods[] = {
    {D::BoolNet, "targets, factors\nA, B & !C\nB, A | C\nC, C\n",
     "A = Random\nB = Random\nC = Random\nA* = B and not C\nB* = A or C\nC* = C\n",
     "the basic operators"},
    {D::BoolNet, "targets, factors\nA, A | B & C\nB, (A | B) & C\nC, !(A & B)\n",
     "A = Random\nB = Random\nC = Random\nA* = A or B and C\nB* = (A or B) and C\n"
     "C* = not (A and B)\n",
     "& binds tighter than |; parentheses kept only where needed"},
    {D::BoolNet, "targets, factors\nA, Z & Y\nB, Y\n",
     "A = Random\nB = Random\nZ = Random\nY = Random\nA* = Z and Y\nB* = Y\n",
     "genes only read are inputs after the targets, in order of appearance, with no rule"},
    {D::BoolNet, "targets, factors\nA, 0\nB, 1\nC, !0 & 1\nD, A | !A\n",
     "A = False\nB = True\nC = True\nD = Random\nA* = False\nB* = True\nC* = not False and True\n"
     "D* = A or not A\n",
     "BoolNet fixes a gene whose function reads no gene, initial value included; "
     "a tautology over genes is not fixed"},
    {D::Bnet, "targets, factors\nA, 0\nB, !A\n", "A = Random\nB = Random\nA* = False\nB* = not A\n",
     ".bnet constants leave the initial value random"},
    {D::Bnet, "# a comment\n\nA,\t!B  # trailing comment\r\nB ,A\n",
     "A = Random\nB = Random\nA* = not B\nB* = A\n",
     ".bnet without header; comments, blank lines, tabs and CR LF"},
    {D::BoolNet, "# model\nTargets, Functions\n\nx_1, !(!x_1)\n",
     "x_1 = Random\nx_1* = not not x_1\n",
     "header in any case, 'functions' for 'factors'; nested negation"},
    {D::BoolNet, "targets, factors\nA, ((B))\n", "A = Random\nB = Random\nA* = B\n",
     "redundant parentheses"},
};

TEST(TextFormats, AcceptsAndReadsAsBoolNetDoes) {
  for (const Good &g : goods) {
    ReadResult r = readAs(g.dialect, g.text);
    // The streamed text is evaluated only when the assertion fails, which is exactly when there is
    // an error to dereference.
    ASSERT_TRUE(r.ok()) << g.why << ": " << r.error->text();
    WriteResult w = writeBn(r.net);
    ASSERT_TRUE(w.ok()) << g.why;
    EXPECT_EQ(w.text, g.bn) << g.why;
  }
}

TEST(TextFormats, RecordsLines) {
  ReadResult r = readBoolNet("targets, factors\n\nA, B\n# x\nB, A & C\n", "m.txt");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.net.nodes[0].ruleLine, 3);
  EXPECT_EQ(r.net.nodes[1].ruleLine, 5);
  EXPECT_EQ(r.net.nodes[2].name, "C");
  EXPECT_EQ(r.net.nodes[2].ruleLine, 0);
  EXPECT_EQ(r.net.nodes[2].valueLine, 5);
}

struct Bad {
  D dialect;
  const char *text;
  // Counted from 1; 0 when the refusal concerns the file as a whole, as for an empty file or one
  // that defines no gene.
  int line;
  // The complete message, compared for equality, so any rewording in a reader must be repeated
  // here.
  const char *message;
};

// A refusal is placed on the line where the trouble shows: for a repeated target that is the
// second rule, and the message names the first. In B && C the first & is taken as the operator and
// the second is found where an operand should start. A multi-byte character is reported by its
// first byte, 0xc3.
const Bad bads[] = {
    {D::BoolNet, "", 0, "expected the header 'targets, factors' but the file is empty"},
    {D::BoolNet, "A, B\n", 1, "expected the header 'targets, factors' but found 'A, B'"},
    {D::BoolNet, "targets, genes\nA, B\n", 1,
     "expected the header 'targets, factors' but found 'targets, genes'"},
    {D::BoolNet, "targets, factors, probabilities\nA, B, 1\n", 1,
     "probabilistic networks (the header's 'probabilities' column) are not supported"},
    {D::BoolNet, "targets, factors\nA, B, 0.5\n", 2,
     "a third column (a probability) belongs to probabilistic networks, which are not supported"},
    {D::BoolNet, "targets, factors\nA, B\nA, !B\n", 3,
     "second rule for 'A' (the first is on line 2): probabilistic networks are not supported"},
    {D::Bnet, "A, B\nA, !B\n", 2, "second rule for 'A' (the first is on line 1)"},
    {D::Bnet, "A, B, C\n", 1, "expected 'target, expression' but found a second comma"},
    {D::Bnet, "A B\n", 1, "expected 'target, expression' but found no comma"},
    {D::Bnet, "A-1, B\n", 1, "invalid gene name 'A-1' (a letter or '_', then letters, digits or '_')"},
    {D::Bnet, "A, \n", 1, "the rule for 'A' has no expression"},
    {D::Bnet, "A, B &\n", 1,
     "in the rule for 'A': expected a gene name, 0, 1, '!' or '(' but found the end of the "
     "expression"},
    {D::Bnet, "A, (B | C\n", 1, "in the rule for 'A': missing ')'"},
    {D::Bnet, "A, B)\n", 1, "in the rule for 'A': unbalanced ')'"},
    {D::Bnet, "A, B C\n", 1, "in the rule for 'A': unexpected 'C' after a complete expression"},
    {D::Bnet, "A, 2\n", 1, "in the rule for 'A': expected the constant 0 or 1 but found '2'"},
    {D::Bnet, "A, ~B\n", 1,
     "in the rule for 'A': expected a gene name, 0, 1, '!' or '(' but found '~' (write ! for not)"},
    {D::Bnet, "A, B && C\n", 1, "in the rule for 'A': expected a gene name, 0, 1, '!' or '(' but found '&'"},
    {D::BoolNet, "targets, factors\nA, B[-2] & C\n", 2,
     "in the rule for 'A': time delays ('B[...]') are not supported"},
    {D::BoolNet, "targets, factors\nA, maj(B, C, D)\n", 2,
     "in the rule for 'A': the operator 'maj(...)' is not supported (write the rule with &, |, !)"},
    {D::BoolNet, "targets, factors\nA, timeis(3)\n", 2,
     "in the rule for 'A': the operator 'timeis(...)' is not supported (write the rule with &, "
     "|, !)"},
    {D::Bnet, "A, B \xc3\xa9\n", 1, "in the rule for 'A': unexpected byte 0xc3 after a complete expression"},
    {D::BoolNet, "targets, factors\n# nothing\n", 0, "the file defines no gene"},
    // The trace's first column is time, in every format; the message is
    // boolsim's and the .bn reader's, as a target or read in a rule.
    {D::Bnet, "A, B\ntime, A\n", 2,
     "'time' cannot be a node name: the trace's first column is time"},
    {D::BoolNet, "targets, factors\nA, B | time\n", 2,
     "'time' cannot be a node name: the trace's first column is time"},
    {D::Bnet, "A, !time\n", 1,
     "'time' cannot be a node name: the trace's first column is time"},
};

TEST(TextFormats, RefusesWithLineAndReason) {
  for (const Bad &b : bads) {
    ReadResult r = readAs(b.dialect, b.text);
    // This must stop the test if the text is accepted, since the lines below dereference the
    // error.
    ASSERT_FALSE(r.ok()) << b.text;
    EXPECT_EQ(r.error->line, b.line) << b.text;
    EXPECT_EQ(r.error->message, b.message) << b.text;
  }
}

TEST(TextFormats, ErrorLineNamesFileAndLine) {
  ReadResult r = readBnet("A, B\nB, (\n", "dir/m.bnet");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->text(),
            "dir/m.bnet:2: in the rule for 'B': expected a gene name, 0, 1, '!' or '(' but "
            "found the end of the expression");
  EXPECT_EQ((FormatError{"m.sbml", 0, "x", "bad"}).text(), "m.sbml: bad");
}

// The names are looked up in a hash map: node order (targets, then the
// inputs in order of first appearance) and every reference must be those
// of the file on a model large enough that a mix-up of indices shows.
TEST(TextFormats, ManyNodesKeepTheirOrderAndReferences) {
  // With n = 3000, g1 reads g3 before g3 has been defined, which must not turn g3 into an input,
  // and g1001 reads g3 again since 3003 mod 3000 is 3. Input x2999 is read first and gets index
  // 3000; x0 is last, at 5999.
  const int n = 3000;
  std::string text = "targets, factors\n";
  auto name = [](int i) { return "g" + std::to_string(i); };
  // g_i reads g_(3i mod n) and the input x_(n-1-i): targets in order, the
  // inputs first read in descending order.
  for (int i = 0; i < n; ++i)
    text += name(i) + ", " + name(3 * i % n) + " & !x" + std::to_string(n - 1 - i) + "\n";
  for (D d : {D::BoolNet, D::Bnet}) {
    ReadResult r = readAs(d, text);
    ASSERT_TRUE(r.ok()) << r.error->text();
    // Targets and inputs make 2n nodes; checking this first keeps the indexing below within
    // bounds.
    ASSERT_EQ(r.net.nodes.size(), std::size_t(2 * n));
    for (int i = 0; i < n; ++i) {
      const Node &g = r.net.nodes[std::size_t(i)];
      ASSERT_EQ(g.name, name(i));
      ASSERT_EQ(r.net.nodes[std::size_t(n + i)].name, "x" + std::to_string(n - 1 - i));
      ASSERT_TRUE(g.rule);
      ASSERT_EQ(g.rule->op, Expr::Op::And);
      EXPECT_EQ(g.rule->args[0].var, 3 * i % n) << g.name;
      // The second operand of the And is the negation, so the input's index sits one level further
      // down.
      EXPECT_EQ(g.rule->args[1].args[0].var, n + i) << g.name;
    }
  }
}

TEST(TextFormats, RefusesNestingBeyondTheLimitWithoutCrashing) {
  // Parentheses count towards the limit although they leave no trace in the rule that is read. The
  // second text nests by negation instead and, at 900, stays under the limit of 1000.
  std::string deep = "A, " + std::string(5000, '(') + "B" + std::string(5000, ')') + "\n";
  ReadResult r = readBnet(deep, "m.bnet");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->message, "in the rule for 'A': expression nested deeper than 1000 levels");
  std::string ok = "A, " + std::string(900, '!') + "B\n";
  EXPECT_TRUE(readBnet(ok, "m.bnet").ok());
}

} // namespace
