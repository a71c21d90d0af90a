// SBML-qual in and out through libSBML (SBML Level 3, qual package version
// 1), for Boolean models. Reading: every qualitative species becomes a node
// in document order; its initialLevel the initial value (absent: Random);
// the transition that outputs to it its rule. A transition's function terms
// are tried in order and the first whose condition holds gives the level,
// otherwise the default term does; for Boolean levels that chain is the
// rule  t1 | (!t1 & (t2 | ...))  with the levels folded in (see termChain).
// Conditions are MathML over and/or/not/xor/implies, true/false and
// comparisons (eq, neq, lt, leq, gt, geq) of a species with a number (or an
// input's thresholdLevel) or with another species. A species without a
// transition keeps its value. A constant species (or one of maxLevel 0) is
// held at its level: its rule that constant, and noise never flips it.
// Anything else is refused with one error that names the species or
// transition. Before libSBML sees a document, libxml2's streaming reader
// measures its element nesting: libSBML builds its trees recursively, and a
// document nested some thousands of levels deep would exhaust the stack.
#include <libxml/xmlreader.h>
#include <sbml/SBMLTypes.h>
#include <sbml/packages/qual/common/QualExtensionTypes.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ExprText.h"
#include "Formats.h"

LIBSBML_CPP_NAMESPACE_USE

namespace smc::engine::formats {

namespace {

constexpr int maxNesting = 1000;
// The deepest element nesting a document may have: MathML of maxNesting
// levels inside the elements that hold it (sbml, model, the transition's
// lists, math), with room to spare.
constexpr int maxElementDepth = maxNesting + 100;
// The most expression nodes (operators, constants, species) one rule may
// have once xor is written out with and, or and not: each xor operand is
// used twice, so nested xors double the size per level.
constexpr std::size_t maxRuleSize = 100000;

// While it lives, libxml2's generic error channel (this thread's) prints
// nothing: libxml2 reports some errors, such as bytes outside a declared
// encoding, there rather than to the parser's handlers, and by default it
// writes them to standard error. libSBML still sees every error of its
// parse through its own handlers.
void ignoreXmlError(void *, const char *, ...) {}

class QuietXml {
public:
  QuietXml() : channel(xmlGenericError), context(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, ignoreXmlError);
  }
  ~QuietXml() { xmlSetGenericErrorFunc(context, channel); }
  QuietXml(const QuietXml &) = delete;
  QuietXml &operator=(const QuietXml &) = delete;

private:
  xmlGenericErrorFunc channel;
  void *context;
};

// Every byte of a message that would break its line (a control character
// in a name that libSBML took as it stood) written as an escape.
std::string escaped(const std::string &s) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (u < 0x20 || u == 0x7f)
      out += std::string("\\x") + hex[u >> 4] + hex[u & 15];
    else
      out += c;
  }
  return out;
}

// The line of the first element nested deeper than limit, or 0. A document
// that libxml2 finds malformed before that depth is left to libSBML, whose
// parser stops at the same place and reports it.
int tooDeepAt(const std::string &text, int limit) {
  xmlTextReaderPtr reader =
      xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                         XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_BIG_LINES |
                             XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!reader)
    return 0;
  // Malformed input is reported by libSBML later: nothing is printed here.
  xmlTextReaderSetErrorHandler(
      reader, [](void *, const char *, xmlParserSeverities, xmlTextReaderLocatorPtr) {}, nullptr);
  int line = 0;
  while (xmlTextReaderRead(reader) == 1) {
    if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT &&
        xmlTextReaderDepth(reader) >= limit) {
      line = std::max(1L, xmlGetLineNo(xmlTextReaderCurrentNode(reader)));
      break;
    }
  }
  xmlFreeTextReader(reader);
  return line;
}

// libSBML's messages span lines; an error is one line.
std::string oneLine(const std::string &s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
      blank = !out.empty();
      continue;
    }
    if (blank)
      out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string formula(const ASTNode *n) {
  char *text = SBML_formulaToL3String(n);
  std::string out = text ? text : "?";
  free(text);
  return out;
}

Expr makeOp(Expr::Op op, std::vector<Expr> args) {
  if (args.size() == 1 && op != Expr::Op::Not)
    return std::move(args[0]);
  if (args.empty())
    return Expr::constant(op == Expr::Op::And);
  Expr e;
  e.op = op;
  e.args = std::move(args);
  return e;
}

Expr makeNot(Expr a) {
  Expr e;
  e.op = Expr::Op::Not;
  e.args.push_back(std::move(a));
  return e;
}

struct Species {
  int node;
  int maxLevel; // 0 or 1
};

// The size of an expression tree, counted up to cap.
std::size_t sizeOf(const Expr &e, std::size_t cap) {
  std::size_t n = 1;
  for (const Expr &a : e.args) {
    if (n >= cap)
      break;
    n += sizeOf(a, cap - n);
  }
  return n;
}

std::size_t capped(std::size_t a, std::size_t cap) { return a > cap ? cap : a; }

// The size of the xor of sizes[lo, hi) as xorOf writes it, capped.
std::size_t xorSize(const std::vector<std::size_t> &sizes, std::size_t lo, std::size_t hi,
                    std::size_t cap) {
  if (hi - lo == 1)
    return sizes[lo];
  std::size_t mid = lo + (hi - lo) / 2;
  std::size_t l = xorSize(sizes, lo, mid, cap), r = xorSize(sizes, mid, hi, cap);
  // (l & !r) | (!l & r): or, two ands, two nots.
  return capped(2 * l + 2 * r + 5, cap);
}

// x xor y = (x & !y) | (!x & y), split in halves: each operand is copied
// once per level of a balanced tree, so n operands cost about n^2 nodes
// where a left fold would cost 2^n.
Expr xorOf(std::vector<Expr> &args, std::size_t lo, std::size_t hi) {
  if (hi - lo == 1)
    return std::move(args[lo]);
  std::size_t mid = lo + (hi - lo) / 2;
  Expr l = xorOf(args, lo, mid), r = xorOf(args, mid, hi);
  Expr left = makeOp(Expr::Op::And, {l, makeNot(r)});
  Expr right = makeOp(Expr::Op::And, {makeNot(std::move(l)), std::move(r)});
  return makeOp(Expr::Op::Or, {std::move(left), std::move(right)});
}

std::string tooLargeMessage(const std::string &species) {
  return "the rule for '" + species + "' expands to more than " + std::to_string(maxRuleSize) +
         " operators and operands (xor is written out with and, or, not)";
}

// The conversion of one transition's MathML conditions to rules.
class MathReader {
public:
  MathReader(const std::map<std::string, Species> &species, const Transition &t,
             std::string where, std::string output)
      : species(species), transition(t), where(std::move(where)), output(std::move(output)) {}

  std::string error;
  // The element at fault: the output species for a rule too large.
  std::string element;

  bool condition(const ASTNode *n, Expr &out, int depth) {
    if (!n)
      return fail("a function term without math");
    if (depth > maxNesting)
      return fail("math nested deeper than " + std::to_string(maxNesting) + " levels");
    std::vector<Expr> args;
    auto children = [&]() {
      for (unsigned int i = 0; i < n->getNumChildren(); ++i) {
        Expr a;
        if (!condition(n->getChild(i), a, depth + 1))
          return false;
        args.push_back(std::move(a));
      }
      return true;
    };
    switch (n->getType()) {
    case AST_CONSTANT_TRUE:
    case AST_CONSTANT_FALSE:
      out = Expr::constant(n->getType() == AST_CONSTANT_TRUE);
      return true;
    case AST_LOGICAL_AND:
    case AST_LOGICAL_OR:
      if (!children())
        return false;
      out = makeOp(n->getType() == AST_LOGICAL_AND ? Expr::Op::And : Expr::Op::Or, std::move(args));
      return true;
    case AST_LOGICAL_NOT:
      if (n->getNumChildren() != 1)
        return fail("'not' with " + std::to_string(n->getNumChildren()) + " operands");
      if (!children())
        return false;
      out = makeNot(std::move(args[0]));
      return true;
    case AST_LOGICAL_XOR: {
      // Written out with and, or, not (xorOf), after its size is known to
      // be within bounds.
      if (!children())
        return false;
      if (args.empty()) {
        out = Expr::constant(false);
        return true;
      }
      std::vector<std::size_t> sizes;
      for (const Expr &a : args)
        sizes.push_back(sizeOf(a, maxRuleSize + 1));
      if (xorSize(sizes, 0, sizes.size(), maxRuleSize + 1) > maxRuleSize) {
        if (error.empty()) {
          error = where + ": " + tooLargeMessage(output);
          element = output;
        }
        return false;
      }
      out = xorOf(args, 0, args.size());
      return true;
    }
    case AST_LOGICAL_IMPLIES:
      if (n->getNumChildren() != 2)
        return fail("'implies' with " + std::to_string(n->getNumChildren()) + " operands");
      if (!children())
        return false;
      out = makeOp(Expr::Op::Or, {makeNot(std::move(args[0])), std::move(args[1])});
      return true;
    case AST_RELATIONAL_EQ:
    case AST_RELATIONAL_NEQ:
    case AST_RELATIONAL_LT:
    case AST_RELATIONAL_LEQ:
    case AST_RELATIONAL_GT:
    case AST_RELATIONAL_GEQ:
      return comparison(n, out);
    case AST_NAME:
      return fail("'" + std::string(n->getName() ? n->getName() : "") +
                  "' used as a condition: compare it with a level (eq, geq, ...)");
    default:
      return fail("unsupported MathML in '" + formula(n) + "'");
    }
  }

private:
  const std::map<std::string, Species> &species;
  const Transition &transition;
  std::string where;
  std::string output;

  bool fail(const std::string &message) {
    if (error.empty())
      error = where + ": " + message;
    return false;
  }

  // An operand of a comparison: a species (node >= 0) or a number.
  struct Operand {
    int node = -1;
    int maxLevel = 0;
    double value = 0;
  };

  bool operand(const ASTNode *n, Operand &o) {
    if (n->isNumber()) {
      o.value = n->getValue();
      return true;
    }
    if (n->getType() == AST_NAME && n->getName()) {
      std::string name = n->getName();
      auto s = species.find(name);
      if (s != species.end()) {
        o.node = s->second.node;
        o.maxLevel = s->second.maxLevel;
        return true;
      }
      // An input's id stands for its thresholdLevel.
      for (unsigned int i = 0; i < transition.getNumInputs(); ++i) {
        const Input *in = transition.getInput(i);
        if (in->isSetId() && in->getId() == name) {
          if (!in->isSetThresholdLevel())
            return fail("the input '" + name + "' is compared but has no thresholdLevel");
          o.value = in->getThresholdLevel();
          return true;
        }
      }
      return fail("'" + name + "' is neither a qualitative species nor an input");
    }
    return fail("unsupported comparison operand '" + formula(n) + "'");
  }

  static bool holds(ASTNodeType_t type, double a, double b) {
    switch (type) {
    case AST_RELATIONAL_EQ:
      return a == b;
    case AST_RELATIONAL_NEQ:
      return a != b;
    case AST_RELATIONAL_LT:
      return a < b;
    case AST_RELATIONAL_LEQ:
      return a <= b;
    case AST_RELATIONAL_GT:
      return a > b;
    default:
      return a >= b;
    }
  }

  // A comparison over Boolean species is a function of at most two
  // variables: written out as the disjunction of the level combinations
  // where it holds.
  bool comparison(const ASTNode *n, Expr &out) {
    if (n->getNumChildren() != 2)
      return fail("a comparison with " + std::to_string(n->getNumChildren()) +
                  " operands in '" + formula(n) + "'");
    Operand a, b;
    if (!operand(n->getChild(0), a) || !operand(n->getChild(1), b))
      return false;
    std::vector<Expr> terms;
    bool always = true;
    for (int la = 0; la <= (a.node >= 0 ? a.maxLevel : 0); ++la)
      for (int lb = 0; lb <= (b.node >= 0 ? b.maxLevel : 0); ++lb) {
        double va = a.node >= 0 ? la : a.value;
        double vb = b.node >= 0 ? lb : b.value;
        if (!holds(n->getType(), va, vb)) {
          always = false;
          continue;
        }
        std::vector<Expr> lits;
        auto literal = [&](const Operand &o, int level) {
          if (o.node < 0 || o.maxLevel == 0)
            return;
          Expr v = Expr::variable(o.node);
          lits.push_back(level ? v : makeNot(v));
        };
        literal(a, la);
        literal(b, lb);
        terms.push_back(makeOp(Expr::Op::And, std::move(lits)));
      }
    if (always) {
      out = Expr::constant(true);
      return true;
    }
    out = makeOp(Expr::Op::Or, std::move(terms));
    if (out.op == Expr::Op::Or && out.args.empty())
      out = Expr::constant(false);
    // Two literals of one variable (A compared with itself) are left as
    // they are: the meaning is right, only the text is longer.
    return true;
  }
};

// The rule of an ordered list of (condition, level) terms with a default:
// from the last term back, f = level ? (t | f) : (!t & f).
Expr termChain(std::vector<std::pair<Expr, int>> terms, int defaultLevel) {
  Expr f = Expr::constant(defaultLevel == 1);
  for (auto it = terms.rbegin(); it != terms.rend(); ++it) {
    Expr t = std::move(it->first);
    bool fConst = f.op == Expr::Op::Const;
    if (it->second == 1)
      f = fConst && f.value ? Expr::constant(true)
          : fConst          ? std::move(t)
                            : makeOp(Expr::Op::Or, {std::move(t), std::move(f)});
    else
      f = fConst && !f.value ? Expr::constant(false)
          : fConst           ? makeNot(std::move(t))
                             : makeOp(Expr::Op::And, {makeNot(std::move(t)), std::move(f)});
  }
  return f;
}

} // namespace

ReadResult readSbml(std::string_view xml, const std::string &path) {
  ReadResult r;
  auto fail = [&](const std::string &element, const std::string &message, int line = 0) {
    r.error = FormatError{path, line, element, escaped(message)};
    return r;
  };
  QuietXml quiet;
  std::string text(xml);
  if (int line = tooDeepAt(text, maxElementDepth))
    return fail("", "elements nested deeper than " + std::to_string(maxElementDepth) + " levels",
                line);
  std::unique_ptr<SBMLDocument> doc(readSBMLFromString(text.c_str()));
  if (!doc)
    return fail("", "not an SBML document");
  for (unsigned int i = 0; i < doc->getNumErrors(); ++i) {
    const SBMLError *e = doc->getError(i);
    if (e->getSeverity() >= LIBSBML_SEV_ERROR)
      return fail("", "not a valid SBML document: " + oneLine(e->getMessage()),
                  static_cast<int>(e->getLine()));
  }
  Model *model = doc->getModel();
  if (!model)
    return fail("", "not an SBML model: the document has no <model>");
  auto *qual = dynamic_cast<QualModelPlugin *>(model->getPlugin("qual"));
  if (doc->getLevel() != 3 || !qual)
    return fail(model->getId(), "not an SBML-qual model: the document does not use the qual "
                                "package (SBML Level 3 qual version 1)");
  if (qual->getNumQualitativeSpecies() == 0)
    return fail(model->getId(), "the SBML-qual model has no qualitative species");

  Network &net = r.net;
  std::map<std::string, Species> species;
  std::vector<bool> constant;
  for (unsigned int i = 0; i < qual->getNumQualitativeSpecies(); ++i) {
    const QualitativeSpecies *q = qual->getQualitativeSpecies(i);
    const std::string &id = q->getId();
    if (!isIdentifier(id))
      return fail(id, "the qualitative species id '" + id + "' is not a valid node name");
    if (id == "time")
      return fail(id, "'time' cannot be a node name: the trace's first column is time");
    if (species.count(id))
      return fail(id, "a second qualitative species '" + id + "'");
    // Without maxLevel a species is taken for Boolean; the levels its
    // transition and initial level give are checked below.
    int maxLevel = q->isSetMaxLevel() ? q->getMaxLevel() : 1;
    if (maxLevel > 1 || maxLevel < 0)
      return fail(id, "species '" + id + "' has maxLevel " + std::to_string(maxLevel) +
                          ": only Boolean models are supported (every species with maxLevel 1)");
    Node n;
    n.name = id;
    if (q->isSetInitialLevel()) {
      int level = q->getInitialLevel();
      if (level < 0 || level > maxLevel)
        return fail(id, "species '" + id + "' has initialLevel " + std::to_string(level) +
                            " outside 0.." + std::to_string(maxLevel));
      n.init = level ? Init::True : Init::False;
    } else if (maxLevel == 0) {
      n.init = Init::False;
    }
    species[id] = Species{static_cast<int>(net.nodes.size()), maxLevel};
    constant.push_back(q->isSetConstant() && q->getConstant());
    // SBML says a constant species does not change; one of maxLevel 0
    // cannot. Both are held (their rules are set below).
    n.held = constant.back() || maxLevel == 0;
    net.nodes.push_back(std::move(n));
  }

  for (unsigned int i = 0; i < qual->getNumTransitions(); ++i) {
    const Transition *t = qual->getTransition(i);
    std::string tid = t->isSetId() ? t->getId() : "";
    std::string where =
        tid.empty() ? "transition " + std::to_string(i + 1) : "transition '" + tid + "'";
    if (t->getNumOutputs() == 0)
      return fail(tid, where + " has no output");
    // The terms, converted once, shared by every output.
    MathReader math(species, *t, where, t->getOutput(0)->getQualitativeSpecies());
    std::size_t ruleSize = 0;
    std::vector<std::pair<Expr, int>> terms;
    for (unsigned int k = 0; k < t->getNumFunctionTerms(); ++k) {
      const FunctionTerm *ft = t->getFunctionTerm(k);
      if (!ft->isSetResultLevel())
        return fail(tid, where + ": a function term without resultLevel");
      Expr cond;
      if (!math.condition(ft->getMath(), cond, 0))
        return fail(math.element.empty() ? tid : math.element, math.error);
      // The chain adds at most two nodes per term.
      ruleSize += sizeOf(cond, maxRuleSize + 1) + 2;
      if (ruleSize > maxRuleSize) {
        const std::string &sid = t->getOutput(0)->getQualitativeSpecies();
        return fail(sid, where + ": " + tooLargeMessage(sid));
      }
      terms.emplace_back(std::move(cond), ft->getResultLevel());
    }
    const DefaultTerm *dt = t->getDefaultTerm();
    if (!dt || !dt->isSetResultLevel())
      return fail(tid, where + " has no defaultTerm with a resultLevel");
    int defaultLevel = dt->getResultLevel();
    for (unsigned int k = 0; k < t->getNumOutputs(); ++k) {
      const Output *o = t->getOutput(k);
      const std::string &sid = o->getQualitativeSpecies();
      auto s = species.find(sid);
      if (s == species.end())
        return fail(tid, where + " outputs to '" + sid + "', which is not a qualitative species");
      Node &n = net.nodes[static_cast<std::size_t>(s->second.node)];
      if (o->isSetTransitionEffect() &&
          o->getTransitionEffect() != OUTPUT_TRANSITION_EFFECT_ASSIGNMENT_LEVEL)
        return fail(tid, where + " changes '" + sid +
                             "' by production: only assignmentLevel outputs are supported");
      if (constant[static_cast<std::size_t>(s->second.node)])
        return fail(sid, "species '" + sid + "' is constant but " + where + " outputs to it");
      if (n.rule)
        return fail(sid, "species '" + sid + "' is the output of two transitions");
      auto levelOk = [&](int level) { return level >= 0 && level <= s->second.maxLevel; };
      if (!levelOk(defaultLevel))
        return fail(tid, where + " gives '" + sid + "' the level " + std::to_string(defaultLevel) +
                             " above its maxLevel " + std::to_string(s->second.maxLevel));
      for (const auto &term : terms)
        if (!levelOk(term.second))
          return fail(tid, where + " gives '" + sid + "' the level " +
                               std::to_string(term.second) + " above its maxLevel " +
                               std::to_string(s->second.maxLevel));
      n.rule = termChain(terms, defaultLevel);
    }
  }
  // A held species without a transition keeps its level: the constant
  // rule where the level is known (a Random one keeps its drawn value).
  for (Node &n : net.nodes)
    if (n.held && !n.rule && n.init != Init::Random)
      n.rule = Expr::constant(n.init == Init::True);
  return r;
}

namespace {

ASTNode *toMath(const Expr &e, const Network &net) {
  switch (e.op) {
  case Expr::Op::Const:
    return new ASTNode(e.value ? AST_CONSTANT_TRUE : AST_CONSTANT_FALSE);
  case Expr::Op::Var: {
    auto *eq = new ASTNode(AST_RELATIONAL_EQ);
    auto *ci = new ASTNode(AST_NAME);
    ci->setName(net.nodes[static_cast<std::size_t>(e.var)].name.c_str());
    auto *cn = new ASTNode(AST_INTEGER);
    cn->setValue(1L);
    eq->addChild(ci);
    eq->addChild(cn);
    return eq;
  }
  case Expr::Op::Not: {
    auto *n = new ASTNode(AST_LOGICAL_NOT);
    n->addChild(toMath(e.args[0], net));
    return n;
  }
  case Expr::Op::And:
  case Expr::Op::Or: {
    if (e.args.empty())
      return new ASTNode(e.op == Expr::Op::And ? AST_CONSTANT_TRUE : AST_CONSTANT_FALSE);
    if (e.args.size() == 1)
      return toMath(e.args[0], net);
    auto *n = new ASTNode(e.op == Expr::Op::And ? AST_LOGICAL_AND : AST_LOGICAL_OR);
    for (const Expr &a : e.args)
      n->addChild(toMath(a, net));
    return n;
  }
  }
  return new ASTNode(AST_CONSTANT_FALSE);
}

// A held node whose rule keeps its value goes out as BoolNet writes a
// fixed gene: a constant species without a transition.
bool writtenConstant(const Node &n) {
  if (!n.held)
    return false;
  if (!n.rule)
    return true;
  return n.rule->op == Expr::Op::Const && n.init != Init::Random &&
         n.rule->value == (n.init == Init::True);
}

} // namespace

WriteResult writeSbml(const Network &net, const std::string &modelId, const std::string &notes) {
  WriteResult w;
  std::set<std::string> ids;
  for (const Node &n : net.nodes) {
    if (!isIdentifier(n.name)) {
      w.error = FormatError{"", 0, n.name, "the node name '" + n.name + "' is not an SBML id"};
      return w;
    }
    ids.insert(n.name);
  }
  QualPkgNamespaces ns(3, 1, 1);
  SBMLDocument doc(&ns);
  doc.setPackageRequired("qual", true);
  Model *model = doc.createModel();
  model->setId(isIdentifier(modelId) ? modelId : "model");
  if (!notes.empty()) {
    // One XHTML paragraph per line of the text, escaped by libSBML.
    XMLNode body(XMLTriple("body", "http://www.w3.org/1999/xhtml", ""), XMLAttributes());
    body.addNamespace("http://www.w3.org/1999/xhtml");
    std::size_t at = 0;
    while (at <= notes.size()) {
      std::size_t end = notes.find('\n', at);
      if (end == std::string::npos)
        end = notes.size();
      XMLNode p(XMLTriple("p", "http://www.w3.org/1999/xhtml", ""), XMLAttributes());
      p.addChild(XMLNode(notes.substr(at, end - at)));
      body.addChild(p);
      at = end + 1;
    }
    model->setNotes(&body);
  }
  Compartment *c = model->createCompartment();
  std::string compartment = "default";
  while (ids.count(compartment))
    compartment = "_" + compartment;
  ids.insert(compartment);
  c->setId(compartment);
  c->setConstant(true);
  auto *qual = static_cast<QualModelPlugin *>(model->getPlugin("qual"));
  for (const Node &n : net.nodes) {
    QualitativeSpecies *q = qual->createQualitativeSpecies();
    q->setId(n.name);
    q->setName(n.name);
    q->setCompartment(compartment);
    q->setConstant(writtenConstant(n));
    q->setMaxLevel(1);
    if (n.init != Init::Random)
      q->setInitialLevel(n.init == Init::True ? 1 : 0);
  }
  for (std::size_t i = 0; i < net.nodes.size(); ++i) {
    const Node &n = net.nodes[i];
    if (writtenConstant(n))
      continue;
    // An input keeps its value: written as the identity, as BoolNet does,
    // since some readers (BoolNet's loadSBML) fix a species without a
    // transition at its initial level instead.
    Expr identity = Expr::variable(static_cast<int>(i));
    const Expr &rule = n.rule ? *n.rule : identity;
    Transition *t = qual->createTransition();
    std::string tid = "tr_" + n.name;
    while (ids.count(tid))
      tid = "_" + tid;
    ids.insert(tid);
    t->setId(tid);
    std::vector<int> vars;
    collectVars(rule, vars);
    for (int v : vars) {
      Input *in = t->createInput();
      in->setQualitativeSpecies(net.nodes[static_cast<std::size_t>(v)].name);
      in->setTransitionEffect(INPUT_TRANSITION_EFFECT_NONE);
    }
    Output *out = t->createOutput();
    out->setQualitativeSpecies(n.name);
    out->setTransitionEffect(OUTPUT_TRANSITION_EFFECT_ASSIGNMENT_LEVEL);
    FunctionTerm *ft = t->createFunctionTerm();
    ft->setResultLevel(1);
    std::unique_ptr<ASTNode> math(toMath(rule, net));
    ft->setMath(math.get());
    DefaultTerm *dt = t->createDefaultTerm();
    dt->setResultLevel(0);
  }
  SBMLWriter writer;
  w.text = writer.writeSBMLToStdString(&doc);
  if (w.text.empty())
    w.error = FormatError{"", 0, "", "libSBML could not write the model"};
  return w;
}

} // namespace smc::engine::formats
