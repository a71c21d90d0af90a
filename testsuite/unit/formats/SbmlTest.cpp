// The SBML-qual reader: the MathML that GINsim, BoolNet and the Cell
// Collective write (comparisons of a species with a level, either way round,
// and/or/not/xor, constants, an input's thresholdLevel), the order of
// function terms and the default term, initial levels, inputs without a
// transition; and the refusals: not SBML, not qual, not Boolean, and
// constructs outside our semantics, each naming the element.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Formats.h"

using namespace smc::engine;
using namespace smc::engine::formats;

namespace {

std::string document(const std::string &species, const std::string &transitions) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<sbml xmlns=\"http://www.sbml.org/sbml/level3/version1/core\" level=\"3\" version=\"1\" "
      "xmlns:qual=\"http://www.sbml.org/sbml/level3/version1/qual/version1\" "
      "qual:required=\"true\">\n<model id=\"m\">\n<listOfCompartments><compartment id=\"c\" "
      "constant=\"true\"/></listOfCompartments>\n<qual:listOfQualitativeSpecies>\n" +
      species + "</qual:listOfQualitativeSpecies>\n";
  if (!transitions.empty())
    out += "<qual:listOfTransitions>\n" + transitions + "</qual:listOfTransitions>\n";
  return out + "</model>\n</sbml>\n";
}

std::string species(const std::string &id, const std::string &attributes = "qual:maxLevel=\"1\"") {
  return "<qual:qualitativeSpecies qual:id=\"" + id +
         "\" qual:compartment=\"c\" qual:constant=\"false\" " + attributes + "/>\n";
}

// Species A, B (inputs) and T (the target of the transitions under test).
std::string abt() { return species("A") + species("B") + species("T"); }

std::string math(const std::string &content) {
  return "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">" + content + "</math>";
}

std::string cmp(const std::string &op, const std::string &left, const std::string &right) {
  auto operand = [](const std::string &s) {
    return std::isdigit(static_cast<unsigned char>(s[0])) ? "<cn type=\"integer\">" + s + "</cn>"
                                                          : "<ci>" + s + "</ci>";
  };
  return "<apply><" + op + "/>" + operand(left) + operand(right) + "</apply>";
}

std::string applyOp(const std::string &op, const std::string &args) {
  return "<apply><" + op + "/>" + args + "</apply>";
}

std::string term(int level, const std::string &content) {
  return "<qual:functionTerm qual:resultLevel=\"" + std::to_string(level) + "\">" + math(content) +
         "</qual:functionTerm>";
}

std::string transition(const std::string &terms, int defaultLevel = 0,
                       const std::string &output = "T", const std::string &id = "t1",
                       const std::string &inputs = "",
                       const std::string &effect = "assignmentLevel") {
  return "<qual:transition qual:id=\"" + id + "\"><qual:listOfInputs>" +
         (inputs.empty() ? "<qual:input qual:qualitativeSpecies=\"A\" qual:transitionEffect=\"none\"/>"
                         : inputs) +
         "</qual:listOfInputs><qual:listOfOutputs><qual:output qual:qualitativeSpecies=\"" +
         output + "\" qual:transitionEffect=\"" + effect +
         "\"/></qual:listOfOutputs><qual:listOfFunctionTerms>" + terms +
         "<qual:defaultTerm qual:resultLevel=\"" + std::to_string(defaultLevel) +
         "\"/></qual:listOfFunctionTerms></qual:transition>\n";
}

struct Good {
  std::string transitions;
  std::function<bool(bool, bool)> t; // T's next value from A and B
  const char *why;
};

TEST(Sbml, ReadsTheMathOfTheFieldsTools) {
  const Good goods[] = {
      {transition(term(1, cmp("eq", "A", "1"))), [](bool a, bool) { return a; }, "eq level 1"},
      {transition(term(1, cmp("eq", "A", "0"))), [](bool a, bool) { return !a; }, "eq level 0"},
      {transition(term(1, cmp("geq", "A", "1"))), [](bool a, bool) { return a; }, "geq"},
      {transition(term(1, cmp("gt", "A", "0"))), [](bool a, bool) { return a; }, "gt"},
      {transition(term(1, cmp("lt", "A", "1"))), [](bool a, bool) { return !a; }, "lt"},
      {transition(term(1, cmp("leq", "A", "0"))), [](bool a, bool) { return !a; }, "leq"},
      {transition(term(1, cmp("neq", "A", "1"))), [](bool a, bool) { return !a; }, "neq"},
      {transition(term(1, cmp("lt", "0", "A"))), [](bool a, bool) { return a; },
       "number on the left"},
      {transition(term(1, cmp("geq", "A", "2"))), [](bool, bool) { return false; },
       "a level no Boolean species reaches"},
      {transition(term(1, cmp("eq", "A", "B"))), [](bool a, bool b) { return a == b; },
       "two species compared"},
      {transition(term(1, applyOp("and", cmp("eq", "A", "1") + applyOp("not", cmp("eq", "B", "1"))))),
       [](bool a, bool b) { return a && !b; }, "and, not"},
      {transition(term(1, applyOp("or", cmp("eq", "A", "0") + cmp("eq", "B", "1")))),
       [](bool a, bool b) { return !a || b; }, "or"},
      {transition(term(1, applyOp("xor", cmp("eq", "A", "1") + cmp("eq", "B", "1")))),
       [](bool a, bool b) { return a != b; }, "xor is expanded"},
      {transition(term(1, "<true/>")), [](bool, bool) { return true; }, "a constant condition"},
      {transition(term(0, cmp("eq", "A", "1")) + term(1, cmp("eq", "B", "1")), 1),
       [](bool a, bool) { return !a; }, "the first term that holds decides"},
      {transition(term(1, cmp("eq", "A", "1")) + term(1, cmp("eq", "B", "1"))),
       [](bool a, bool b) { return a || b; }, "two terms of level 1: their disjunction"},
      {transition(term(1, cmp("eq", "A", "1")) + term(0, cmp("eq", "B", "1")), 0),
       [](bool a, bool) { return a; }, "a level-0 term after a level-1 term"},
      {transition("", 1), [](bool, bool) { return true; }, "no terms: the default alone"},
      {transition(term(1, cmp("geq", "A", "thA")), 0, "T", "t1",
                  "<qual:input qual:id=\"thA\" qual:qualitativeSpecies=\"A\" "
                  "qual:thresholdLevel=\"1\" qual:transitionEffect=\"none\"/>"),
       [](bool a, bool) { return a; }, "an input's id stands for its thresholdLevel"},
  };
  for (const Good &g : goods) {
    ReadResult r = readSbml(document(abt(), g.transitions), "m.sbml");
    ASSERT_TRUE(r.ok()) << g.why << ": " << r.error->text();
    ASSERT_EQ(r.net.nodes.size(), 3U);
    ASSERT_TRUE(r.net.nodes[2].rule) << g.why;
    EXPECT_FALSE(r.net.nodes[0].rule) << "A has no transition: it keeps its value";
    for (int s = 0; s < 8; ++s) {
      std::vector<std::uint8_t> state = {std::uint8_t(s & 1), std::uint8_t((s >> 1) & 1),
                                         std::uint8_t((s >> 2) & 1)};
      std::vector<std::uint8_t> next = syncSuccessor(r.net, state);
      EXPECT_EQ(next[2] != 0, g.t(state[0], state[1])) << g.why << " from state " << s;
      EXPECT_EQ(next[0], state[0]) << g.why;
    }
  }
}

TEST(Sbml, InitialLevelsAndConstantSpecies) {
  std::string sp = species("A", "qual:maxLevel=\"1\" qual:initialLevel=\"1\"") +
                   species("B", "qual:maxLevel=\"1\" qual:initialLevel=\"0\"") + species("C") +
                   // As BoolNet's toSBML writes a gene fixed at 0.
                   "<qual:qualitativeSpecies qual:id=\"D\" qual:compartment=\"c\" "
                   "qual:constant=\"true\" qual:initialLevel=\"0\" qual:maxLevel=\"0\"/>\n" +
                   species("E", "") + species("T");
  ReadResult r = readSbml(document(sp, transition(term(1, cmp("eq", "D", "1")), 0)), "m.sbml");
  ASSERT_TRUE(r.ok()) << r.error->text();
  const Init want[] = {Init::True, Init::False, Init::Random, Init::False, Init::Random,
                       Init::Random};
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(r.net.nodes[i].init, want[i]) << r.net.nodes[i].name;
  // D can only be 0, so eq(D, 1) never holds.
  ASSERT_TRUE(r.net.nodes[5].rule);
  EXPECT_EQ(evaluate(*r.net.nodes[5].rule, {1, 1, 1, 0, 1, 1}), false);
}

struct Bad {
  std::string xml;
  std::string element;
  const char *message; // a prefix of the message
};

TEST(Sbml, RefusesWithTheElement) {
  const Bad bads[] = {
      {"targets, factors\nA, B\n", "", "not a valid SBML document: "},
      {"<?xml version=\"1.0\"?><html><body/></html>", "", "not a valid SBML document: "},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sbml "
       "xmlns=\"http://www.sbml.org/sbml/level3/version1/core\" level=\"3\" version=\"1\">"
       "<model id=\"core\"><listOfCompartments><compartment id=\"c\" constant=\"true\"/>"
       "</listOfCompartments><listOfSpecies><species id=\"S\" compartment=\"c\" "
       "hasOnlySubstanceUnits=\"false\" boundaryCondition=\"false\" constant=\"false\"/>"
       "</listOfSpecies></model></sbml>",
       "core", "not an SBML-qual model: the document does not use the qual package"},
      {document(species("A") + species("B", "qual:maxLevel=\"2\""), ""), "B",
       "species 'B' has maxLevel 2: only Boolean models are supported"},
      {document(species("A", "qual:maxLevel=\"1\" qual:initialLevel=\"2\""), ""), "A",
       "species 'A' has initialLevel 2 outside 0..1"},
      {document(abt(), transition(term(2, cmp("eq", "A", "1")))), "t1",
       "transition 't1' gives 'T' the level 2 above its maxLevel 1"},
      {document(abt(), transition(term(1, applyOp("plus", "<ci>A</ci><cn>1</cn>")))), "t1",
       "transition 't1': unsupported MathML in 'A + 1'"},
      {document(abt(), transition(term(1, "<apply><eq/><apply><plus/><ci>A</ci><cn>1</cn>"
                                          "</apply><cn>1</cn></apply>"))),
       "t1", "transition 't1': unsupported comparison operand 'A + 1'"},
      {document(abt(), transition(term(1, "<ci>A</ci>"))), "t1",
       "transition 't1': 'A' used as a condition"},
      {document(abt(), transition(term(1, cmp("eq", "Q", "1")))), "t1",
       "transition 't1': 'Q' is neither a qualitative species nor an input"},
      {document(abt(), transition(term(1, cmp("eq", "A", "1")), 0, "T", "t1", "", "production")),
       "t1", "transition 't1' changes 'T' by production"},
      {document(abt(), transition(term(1, cmp("eq", "A", "1"))) +
                           transition(term(1, cmp("eq", "B", "1")), 0, "T", "t2")),
       "T", "species 'T' is the output of two transitions"},
      {document(abt(), transition(term(1, cmp("eq", "A", "1")), 0, "Q")), "t1",
       "transition 't1' outputs to 'Q', which is not a qualitative species"},
      {document(species("A") +
                    "<qual:qualitativeSpecies qual:id=\"T\" qual:compartment=\"c\" "
                    "qual:constant=\"true\" qual:maxLevel=\"1\"/>\n",
                transition(term(1, cmp("eq", "A", "1")))),
       "T", "species 'T' is constant but transition 't1' outputs to it"},
      {document(species("A") + species("time"), ""), "time",
       "'time' cannot be a node name: the trace's first column is time"},
  };
  for (const Bad &b : bads) {
    ReadResult r = readSbml(b.xml, "m.sbml");
    ASSERT_FALSE(r.ok()) << b.message;
    EXPECT_EQ(r.error->element, b.element) << b.message;
    EXPECT_EQ(r.error->message.rfind(b.message, 0), 0U) << r.error->message;
    EXPECT_EQ(r.error->text().find('\n'), std::string::npos) << "one line";
  }
}

TEST(Sbml, WrittenModelsCarryInitialLevelsInputsAndNotes) {
  ReadResult r = readBnet("A, B & !A\n", "m.bnet");
  ASSERT_TRUE(r.ok());
  r.net.nodes[0].init = Init::True;
  WriteResult w = writeSbml(r.net, "m", "Cited as X & Y <2024>.");
  ASSERT_TRUE(w.ok());
  EXPECT_NE(w.text.find("qual:initialLevel=\"1\""), std::string::npos);
  EXPECT_NE(w.text.find("Cited as X &amp; Y &lt;2024&gt;."), std::string::npos);
  ReadResult back = readSbml(w.text, "m.sbml");
  ASSERT_TRUE(back.ok()) << back.error->text();
  EXPECT_EQ(back.net.nodes[0].init, Init::True);
  EXPECT_EQ(back.net.nodes[1].init, Init::Random);
  // B, an input, went out as its identity transition and keeps its value.
  ASSERT_TRUE(back.net.nodes[1].rule);
  for (std::uint8_t b : {0, 1})
    EXPECT_EQ(syncSuccessor(back.net, {0, b})[1], b);
}

// libSBML builds its trees recursively: a document nested some thousands
// of levels deep (in its MathML, or in notes or an annotation that no rule
// reads) used to end the process with a stack overflow. The nesting is
// measured before libSBML parses, so each is one refusal, printed nowhere;
// MathML at the reader's own limit of 1000 levels still reads.
TEST(Sbml, DeepDocumentsAreOneRefusal) {
  auto nots = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += "<apply><not/>";
    out += cmp("eq", "A", "1");
    for (int i = 0; i < n; ++i)
      out += "</apply>";
    return out;
  };
  auto divs = [](int n) {
    std::string out = "<body xmlns=\"http://www.w3.org/1999/xhtml\">";
    for (int i = 0; i < n; ++i)
      out += "<div>";
    for (int i = 0; i < n; ++i)
      out += "</div>";
    return out + "</body>";
  };
  // The child goes at the start of line 4, after the line of <model>.
  auto withModelChild = [](const std::string &doc, const std::string &child) {
    std::string out = doc;
    out.insert(out.find("<model id=\"m\">") + 15, child);
    return out;
  };
  const std::string tooDeep = "elements nested deeper than 1100 levels";
  struct Case {
    std::string xml;
    std::string message; // empty: read
    int line;
    const char *why;
  } cases[] = {
      {document(abt(), transition(term(1, nots(1000)))), "", 0, "MathML at the limit"},
      {document(abt(), transition(term(1, nots(1001)))),
       "transition 't1': math nested deeper than 1000 levels", 0,
       "MathML one level past the limit: the reader's own check, after libSBML"},
      {document(abt(), transition(term(1, nots(7000)))), tooDeep, 11,
       "MathML far past the limit (the transition is on line 11)"},
      {withModelChild(document(abt(), ""), "<notes>" + divs(100000) + "</notes>"), tooDeep, 4,
       "notes"},
      {withModelChild(document(abt(), ""), "<annotation>" + divs(100000) + "</annotation>"),
       tooDeep, 4, "an annotation"},
      {withModelChild(document(abt(), ""), "<notes>" + divs(1050) + "</notes>"), "", 0,
       "notes nested a little deeper than any MathML we read"},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStderr();
    ReadResult r = readSbml(c.xml, "m.sbml");
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "") << c.why;
    if (c.message.empty()) {
      EXPECT_TRUE(r.ok()) << c.why << ": " << r.error->text();
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.why;
    EXPECT_EQ(r.error->message, c.message) << c.why;
    EXPECT_EQ(r.error->line, c.line) << c.why;
  }
  // Malformed XML is still libSBML's to report, and printed nowhere either.
  testing::internal::CaptureStderr();
  ReadResult r = readSbml(document(abt(), transition(term(1, "<apply><and/>"))), "m.sbml");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->message.rfind("not a valid SBML document: ", 0), 0U) << r.error->message;
}

// Found by fuzz_sbml: libSBML keeps a <ci> name as it stands, newline
// included, and libxml2 reports bytes outside a declared encoding on
// standard error by default. A refusal is still one line, and nothing is
// printed.
TEST(Sbml, RefusalsAreOneLineAndPrintNothing) {
  std::string encoded = document(abt(), "");
  encoded.replace(encoded.find("UTF-8"), 5, "UTF-7");
  encoded.insert(encoded.find("<model id=\"m\">") + 15, "<notes>\x87\x9d\x92\x93</notes>");
  struct Case {
    std::string xml;
    std::string message; // a prefix of the message
  } cases[] = {
      {document(abt(), transition(term(1, cmp("eq", "Q\nR\tS", "1")))),
       "transition 't1': 'Q\\nR\\tS' is neither a qualitative species nor an input"},
      {encoded, "not a valid SBML document: "},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStderr();
    ReadResult r = readSbml(c.xml, "m.sbml");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.message;
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error->message.rfind(c.message, 0), 0U) << r.error->message;
  }
}

// xor is written out with and, or, not; a rule may have at most 100000
// nodes once it is. A flat xor of 182 single-literal operands is 98985
// nodes, one of 183 is 100009 (a left fold would double per operand: 40
// operands ran out of memory). Nested xors double per level and are
// refused long before memory runs short.
TEST(Sbml, XorExpansionIsBounded) {
  auto xorOf = [](int n) {
    std::string args;
    for (int i = 0; i < n; ++i)
      args += cmp("eq", i % 2 ? "B" : "A", "1");
    return applyOp("xor", args);
  };
  std::string nested = cmp("eq", "A", "1");
  for (int i = 0; i < 24; ++i)
    nested = applyOp("xor", nested + cmp("eq", i % 2 ? "A" : "B", "1"));
  const std::string refusal =
      "transition 't1': the rule for 'T' expands to more than 100000 operators and operands "
      "(xor is written out with and, or, not)";
  ReadResult ok = readSbml(document(abt(), transition(term(1, xorOf(182)))), "m.sbml");
  ASSERT_TRUE(ok.ok()) << ok.error->text();
  // 91 A's and 91 B's: A xor B.
  for (std::uint8_t a : {0, 1})
    for (std::uint8_t b : {0, 1})
      EXPECT_EQ(syncSuccessor(ok.net, {a, b, 0})[2], a != b);
  ReadResult forty = readSbml(document(abt(), transition(term(1, xorOf(41)))), "m.sbml");
  ASSERT_TRUE(forty.ok()) << forty.error->text();
  EXPECT_EQ(syncSuccessor(forty.net, {1, 0, 0})[2], 1) << "21 A's";
  EXPECT_EQ(syncSuccessor(forty.net, {0, 1, 0})[2], 0) << "20 B's";
  for (const std::string &math : {xorOf(183), nested}) {
    ReadResult r = readSbml(document(abt(), transition(term(1, math))), "m.sbml");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->element, "T");
    EXPECT_EQ(r.error->message, refusal);
  }
  // The bound is on the whole rule: two terms within it (55977 nodes
  // each), together beyond.
  ReadResult two = readSbml(
      document(abt(), transition(term(1, xorOf(140)) + term(1, xorOf(140)))), "m.sbml");
  ASSERT_FALSE(two.ok());
  EXPECT_EQ(two.error->element, "T");
  EXPECT_EQ(two.error->message, refusal);
}

// A species that SBML declares constant, or that cannot leave level 0, is
// held: its rule the constant of its level (none where the level is not
// given), its value never flipped by noise. The text formats get the
// constant rule ("D, 1", not "D, D"), SBML a constant species again.
TEST(Sbml, ConstantSpeciesAreHeldAtTheirLevel) {
  auto constant = [](const std::string &id, const std::string &attributes) {
    return "<qual:qualitativeSpecies qual:id=\"" + id +
           "\" qual:compartment=\"c\" qual:constant=\"true\" " + attributes + "/>\n";
  };
  std::string sp = species("A") + constant("C1", "qual:initialLevel=\"1\" qual:maxLevel=\"1\"") +
                   constant("C0", "qual:initialLevel=\"0\" qual:maxLevel=\"0\"") +
                   species("Z", "qual:maxLevel=\"0\"") + constant("CR", "qual:maxLevel=\"1\"") +
                   species("T");
  ReadResult r = readSbml(
      document(sp, transition(term(1, applyOp("and", cmp("eq", "C1", "1") + cmp("eq", "A", "1"))))),
      "m.sbml");
  ASSERT_TRUE(r.ok()) << r.error->text();
  struct Want {
    bool held;
    Init init;
    int rule; // -1 none, 0/1 the constant, 2 another rule
  } want[] = {{false, Init::Random, -1}, {true, Init::True, 1},    {true, Init::False, 0},
              {true, Init::False, 0},    {true, Init::Random, -1}, {false, Init::Random, 2}};
  for (std::size_t i = 0; i < 6; ++i) {
    const Node &n = r.net.nodes[i];
    SCOPED_TRACE(n.name);
    EXPECT_EQ(n.held, want[i].held);
    EXPECT_EQ(n.init, want[i].init);
    if (want[i].rule < 0) {
      EXPECT_FALSE(n.rule);
    } else if (want[i].rule < 2) {
      ASSERT_TRUE(n.rule);
      EXPECT_EQ(n.rule->op, Expr::Op::Const);
      EXPECT_EQ(n.rule->value, want[i].rule == 1);
    }
  }
  WriteResult text = writeBoolNet(r.net);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.text, "targets, factors\nA, A\nC1, 1\nC0, 0\nZ, 0\nCR, CR\nT, C1 & A\n");
  ReadResult fromText = readBoolNet(text.text, "m.txt");
  ASSERT_TRUE(fromText.ok());
  WriteResult sbml = writeSbml(r.net);
  ASSERT_TRUE(sbml.ok());
  ReadResult back = readSbml(sbml.text, "back.sbml");
  ASSERT_TRUE(back.ok()) << back.error->text();
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(r.net.nodes[i].name);
    EXPECT_EQ(back.net.nodes[i].held, r.net.nodes[i].held);
    EXPECT_EQ(back.net.nodes[i].init, r.net.nodes[i].init);
    // BoolNet's text fixes the constant genes at their value.
    if (r.net.nodes[i].init != Init::Random) {
      EXPECT_EQ(fromText.net.nodes[i].init, r.net.nodes[i].init);
    }
  }
  for (int s = 0; s < 64; ++s) {
    std::vector<std::uint8_t> state(6);
    for (int i = 0; i < 6; ++i)
      state[std::size_t(i)] = std::uint8_t((s >> i) & 1);
    EXPECT_EQ(syncSuccessor(back.net, state), syncSuccessor(r.net, state)) << s;
    EXPECT_EQ(syncSuccessor(fromText.net, state), syncSuccessor(r.net, state)) << s;
  }
}

} // namespace
