// The SBML-qual reader: the MathML that GINsim, BoolNet and the Cell
// Collective write (comparisons of a species with a level, either way round,
// and/or/not/xor, constants, an input's thresholdLevel), the order of
// function terms and the default term, initial levels, inputs without a
// transition; and the refusals: not SBML, not qual, not Boolean, and
// constructs outside our semantics, each naming the element.
#include <gtest/gtest.h>

#include <functional>
#include <string>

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

} // namespace
