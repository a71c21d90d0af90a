// The BoolNet text format and .bnet: one reader with two dialects, and
// their writers. The reader follows BoolNet's loadNetwork: '#' starts a
// comment, blank lines are skipped, the first line is the header, a rule
// line is split at its commas outside parentheses into target and
// expression; genes are the targets in file order, then the genes that
// are only read, in order of first appearance; & binds tighter than |.
// Where loadNetwork silently rewrites a file (any character outside its
// alphabet becomes '_'), this reader refuses it instead.
//
//   expr := and ( '|' and )*
//   and  := not ( '&' not )*
//   not  := '!' not | '(' expr ')' | NAME | '0' | '1'
#include <string>
#include <unordered_map>
#include <vector>

#include "ExprText.h"
#include "Formats.h"

namespace smc::engine::formats {

namespace {

// Deeper nesting is refused, so that no input can exhaust the stack.
constexpr int maxNesting = 1000;

enum class Dialect { BoolNet, Bnet };

struct LineError {
  int line = 0;
  std::string message;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

bool isNameStart(char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

std::string shown(char c) {
  if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
    static const char hex[] = "0123456789abcdef";
    unsigned char u = static_cast<unsigned char>(c);
    return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
  }
  return std::string("'") + c + "'";
}

// Every name read, in order of first appearance, with its position in that
// list (a hash lookup per name read keeps reading linear in the file).
struct Names {
  std::vector<std::string> list;
  std::unordered_map<std::string, int> index;

  int add(std::string name) {
    auto [it, fresh] = index.emplace(std::move(name), static_cast<int>(list.size()));
    if (fresh)
      list.push_back(it->first);
    return it->second;
  }
};

// The trace's first column is time: no node may take the name.
std::string timeRefusal() { return "'time' cannot be a node name: the trace's first column is time"; }

// The parse of one expression. Names are collected as strings and resolved
// to node indices once every target is known.
class ExprParser {
public:
  ExprParser(std::string_view text, Names &names) : s(text), names(names) {}

  bool parse(Expr &out, std::string &error) {
    if (!parseOr(out, 0))
      return fail(error);
    skipBlanks();
    if (pos < s.size()) {
      message = s[pos] == ')' ? "unbalanced ')'" : "unexpected " + shown(s[pos]) + " after a complete expression";
      return fail(error);
    }
    return true;
  }

private:
  std::string_view s;
  Names &names;
  std::size_t pos = 0;
  std::string message;

  bool fail(std::string &error) {
    error = message;
    return false;
  }

  void skipBlanks() {
    while (pos < s.size() && isBlank(s[pos]))
      ++pos;
  }

  bool parseOr(Expr &out, int depth) {
    Expr first;
    if (!parseAnd(first, depth))
      return false;
    std::vector<Expr> terms;
    terms.push_back(std::move(first));
    for (skipBlanks(); pos < s.size() && s[pos] == '|'; skipBlanks()) {
      ++pos;
      Expr next;
      if (!parseAnd(next, depth))
        return false;
      terms.push_back(std::move(next));
    }
    out = join(Expr::Op::Or, std::move(terms));
    return true;
  }

  bool parseAnd(Expr &out, int depth) {
    Expr first;
    if (!parseNot(first, depth))
      return false;
    std::vector<Expr> terms;
    terms.push_back(std::move(first));
    for (skipBlanks(); pos < s.size() && s[pos] == '&'; skipBlanks()) {
      ++pos;
      Expr next;
      if (!parseNot(next, depth))
        return false;
      terms.push_back(std::move(next));
    }
    out = join(Expr::Op::And, std::move(terms));
    return true;
  }

  static Expr join(Expr::Op op, std::vector<Expr> terms) {
    if (terms.size() == 1)
      return std::move(terms[0]);
    Expr e;
    e.op = op;
    e.args = std::move(terms);
    return e;
  }

  bool parseNot(Expr &out, int depth) {
    if (depth > maxNesting) {
      message = "expression nested deeper than " + std::to_string(maxNesting) + " levels";
      return false;
    }
    skipBlanks();
    if (pos >= s.size()) {
      message = "expected a gene name, 0, 1, '!' or '(' but found the end of the expression";
      return false;
    }
    char c = s[pos];
    if (c == '!') {
      ++pos;
      Expr inner;
      if (!parseNot(inner, depth + 1))
        return false;
      out = Expr();
      out.op = Expr::Op::Not;
      out.args.push_back(std::move(inner));
      return true;
    }
    if (c == '(') {
      ++pos;
      if (!parseOr(out, depth + 1))
        return false;
      skipBlanks();
      if (pos >= s.size() || s[pos] != ')') {
        message = pos >= s.size() ? "missing ')'" : "expected ')' but found " + shown(s[pos]);
        return false;
      }
      ++pos;
      return true;
    }
    if (c >= '0' && c <= '9') {
      std::size_t start = pos;
      while (pos < s.size() && isNameChar(s[pos]))
        ++pos;
      std::string_view word = s.substr(start, pos - start);
      if (word != "0" && word != "1") {
        message = "expected the constant 0 or 1 but found '" + std::string(word) + "'";
        return false;
      }
      out = Expr::constant(word == "1");
      return true;
    }
    if (isNameStart(c)) {
      std::size_t start = pos;
      while (pos < s.size() && isNameChar(s[pos]))
        ++pos;
      std::string name(s.substr(start, pos - start));
      std::size_t after = pos;
      while (after < s.size() && isBlank(s[after]))
        ++after;
      if (after < s.size() && s[after] == '(') {
        message = "the operator '" + name + "(...)' is not supported (write the rule with &, |, !)";
        return false;
      }
      if (after < s.size() && s[after] == '[') {
        message = "time delays ('" + name + "[...]') are not supported";
        return false;
      }
      if (name == "time") {
        message = timeRefusal();
        return false;
      }
      out = Expr::variable(names.add(std::move(name))); // a name index, resolved later
      return true;
    }
    if (c == '[' || c == ']') {
      message = "time delays ('[...]') are not supported";
      return false;
    }
    std::string hint;
    if (c == '~')
      hint = " (write ! for not)";
    message = "expected a gene name, 0, 1, '!' or '(' but found " + shown(c) + hint;
    return false;
  }
};

// Replaces the name indices of a parsed expression by node indices.
void resolve(Expr &e, const std::vector<int> &nodeOfName) {
  if (e.op == Expr::Op::Var)
    e.var = nodeOfName[static_cast<std::size_t>(e.var)];
  for (Expr &a : e.args)
    resolve(a, nodeOfName);
}

bool readsNothing(const Expr &e) {
  std::vector<int> vars;
  collectVars(e, vars);
  return vars.empty();
}

// Splits a rule line at its commas outside parentheses.
std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> out;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '(')
      ++depth;
    else if (line[i] == ')')
      --depth;
    else if (line[i] == ',' && depth == 0) {
      out.push_back(trim(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.push_back(trim(line.substr(start)));
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The header's verdict: 1 a valid header, 0 not a header, -1 an error.
int readHeader(std::string_view line, Dialect dialect, std::string &error) {
  std::vector<std::string_view> f = splitFields(line);
  if (lower(f[0]) != "targets")
    return 0;
  std::string second = f.size() >= 2 ? lower(f[1]) : "";
  if (f.size() == 3 && (second == "factors" || second == "functions") &&
      lower(f[2]) == "probabilities") {
    error = "probabilistic networks (the header's 'probabilities' column) are not supported";
    return -1;
  }
  if (f.size() != 2 || (second != "factors" && second != "functions")) {
    error = "expected the header 'targets, factors' but found '" + std::string(line) + "'";
    return -1;
  }
  (void)dialect;
  return 1;
}

ReadResult readText(std::string_view text, const std::string &path, Dialect dialect) {
  ReadResult r;
  auto failAt = [&](int line, std::string message) {
    r.error = FormatError{path, line, "", std::move(message)};
    return r;
  };

  struct Rule {
    int line;
    std::string target;
    Expr expr; // over name indices
  };
  std::vector<Rule> rules;
  Names names;                // every name read, in order of appearance
  std::vector<int> firstLine; // the line where each name was first read
  // Each target's line and its rule's position (its node index).
  std::unordered_map<std::string, std::pair<int, int>> targetLine;
  bool headerSeen = false;

  int number = 0;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    std::size_t hash = line.find('#');
    if (hash != std::string_view::npos)
      line = line.substr(0, hash);
    line = trim(line);
    if (line.empty())
      continue;
    if (!headerSeen) {
      headerSeen = true;
      std::string error;
      int h = readHeader(line, dialect, error);
      if (h < 0)
        return failAt(number, error);
      if (h > 0)
        continue;
      if (dialect == Dialect::BoolNet)
        return failAt(number, "expected the header 'targets, factors' but found '" +
                                  std::string(line) + "'");
    }
    std::vector<std::string_view> f = splitFields(line);
    if (f.size() == 1)
      return failAt(number, "expected 'target, expression' but found no comma");
    if (f.size() > 2) {
      if (dialect == Dialect::BoolNet)
        return failAt(number, "a third column (a probability) belongs to probabilistic "
                              "networks, which are not supported");
      return failAt(number, "expected 'target, expression' but found a second comma");
    }
    std::string target(f[0]);
    if (!isIdentifier(target))
      return failAt(number, "invalid gene name '" + target +
                                "' (a letter or '_', then letters, digits or '_')");
    if (target == "time")
      return failAt(number, timeRefusal());
    auto seen = targetLine.find(target);
    if (seen != targetLine.end())
      return failAt(number, "second rule for '" + target + "' (the first is on line " +
                                std::to_string(seen->second.first) + ")" +
                                (dialect == Dialect::BoolNet
                                     ? ": probabilistic networks are not supported"
                                     : ""));
    targetLine.emplace(target, std::make_pair(number, static_cast<int>(rules.size())));
    if (f[1].empty())
      return failAt(number, "the rule for '" + target + "' has no expression");
    Rule rule{number, target, Expr()};
    std::string error;
    if (!ExprParser(f[1], names).parse(rule.expr, error))
      // The name time is refused as boolsim refuses it, wherever it stands.
      return failAt(number, error == timeRefusal() ? error
                                                   : "in the rule for '" + target + "': " + error);
    firstLine.resize(names.list.size(), number);
    rules.push_back(std::move(rule));
  }
  if (!headerSeen && dialect == Dialect::BoolNet)
    return failAt(0, "expected the header 'targets, factors' but the file is empty");
  if (rules.empty())
    return failAt(0, "the file defines no gene");

  // Nodes: the targets, then the genes that are only read.
  Network &net = r.net;
  for (const Rule &rule : rules) {
    Node n;
    n.name = rule.target;
    n.ruleLine = rule.line;
    net.nodes.push_back(std::move(n));
  }
  std::vector<int> nodeOfName(names.list.size(), -1);
  for (std::size_t i = 0; i < names.list.size(); ++i) {
    auto t = targetLine.find(names.list[i]);
    if (t != targetLine.end()) {
      nodeOfName[i] = t->second.second;
    } else {
      Node n;
      n.name = names.list[i];
      n.valueLine = firstLine[i];
      nodeOfName[i] = static_cast<int>(net.nodes.size());
      net.nodes.push_back(std::move(n));
    }
  }
  for (std::size_t i = 0; i < rules.size(); ++i) {
    resolve(rules[i].expr, nodeOfName);
    Node &n = net.nodes[i];
    // BoolNet fixes a gene whose function reads no gene at that constant,
    // in every state: its initial value too.
    if (dialect == Dialect::BoolNet && readsNothing(rules[i].expr)) {
      n.init = evaluate(rules[i].expr, {}) ? Init::True : Init::False;
      n.valueLine = rules[i].line;
    }
    n.rule = std::move(rules[i].expr);
  }
  return r;
}

// formatName names the format in the refusal of a rule that the reader
// would refuse as nested too deep (the writer's "!(!x)" for a double
// negation costs two levels where the .bnet text "!!x" cost one).
WriteResult writeRules(const Network &net, const std::string &formatName) {
  WriteResult w;
  w.text = "targets, factors\n";
  for (const Node &n : net.nodes) {
    if (!isIdentifier(n.name)) {
      w.error = FormatError{"", 0, n.name, "the node name '" + n.name + "' is not a valid gene name"};
      return w;
    }
    w.text += n.name + ", ";
    // An input keeps its value: the identity function.
    int depth = 0;
    w.text += n.rule ? exprText(*n.rule, net, boolNetSpelling, &depth) : n.name;
    if (depth > maxNesting) {
      w.text.clear();
      w.error = FormatError{"", 0, n.name, tooDeepMessage(n.name, maxNesting, formatName)};
      return w;
    }
    w.text += '\n';
  }
  return w;
}

} // namespace

ReadResult readBoolNet(std::string_view text, const std::string &path) {
  return readText(text, path, Dialect::BoolNet);
}

ReadResult readBnet(std::string_view text, const std::string &path) {
  return readText(text, path, Dialect::Bnet);
}

WriteResult writeBnet(const Network &net) { return writeRules(net, ".bnet"); }

WriteResult writeBoolNet(const Network &net) { return writeRules(net, "BoolNet text"); }

} // namespace smc::engine::formats
