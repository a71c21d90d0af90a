// The .bn reader: tokenizer, recursive-descent rule parser and setting
// lines, with the messages of sim/boolsim (see BnReader.h).
#include "BnReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "Unicode.h"

namespace smc::engine {

namespace {

// The blanks between tokens and words: the ASCII characters that Python's
// str.split() takes for white space.
bool isBlank(char c) {
  // The list is spelled out rather than left to isspace(), which in the C locale refuses the four
  // separators 0x1c to 0x1f.
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\x0b' || c == '\x0c' ||
         c == '\x1c' || c == '\x1d' || c == '\x1e' || c == '\x1f';
}

bool isNameStart(char c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Bytes of 0x80 and above are never name characters, so a letter beyond ASCII ends a name and
// tokenize then refuses it.
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// The comparison is case-sensitive: "true" or "AND" is an ordinary node name.
bool isKeyword(std::string_view t) {
  return t == "and" || t == "or" || t == "not" || t == "True" || t == "False" || t == "Random";
}

std::string quoted(std::string_view t) { return "'" + std::string(t) + "'"; }

// How a message shows a token, or the end of the line.
std::string show(const std::string_view *t) {
  return t ? quoted(*t) : std::string("the end of the line");
}

// Splits one line (comment removed) into tokens: names and ( ) * =.
// Returns false with the message for a character that starts no token.
bool tokenize(std::string_view line, std::vector<std::string_view> &toks, std::string &error) {
  std::size_t i = 0, n = line.size();
  // Tokens are views into the line's text, so they are valid only as long as that text is.
  while (i < n) {
    char c = line[i];
    if (isBlank(c)) {
      ++i;
    } else if (isNameStart(c)) {
      // A name takes the longest run of name characters before anyone compares it with a keyword,
      // so "and1" or "not_a" is one name.
      std::size_t j = i + 1;
      while (j < n && isNameChar(line[j]))
        ++j;
      toks.push_back(line.substr(i, j - i));
      i = j;
    } else if (c == '(' || c == ')' || c == '*' || c == '=') {
      toks.push_back(line.substr(i, 1));
      ++i;
    } else {
      // The whole character is decoded so that the message shows it and not its first byte. This
      // relies on readBn having checked the text as UTF-8 before any line gets here.
      char32_t cp;
      decodeUtf8(line, i, cp);
      error = "unexpected character " + pyReprChar(cp);
      if (c == '&' || c == '|' || c == '!' || c == '~')
        error += " (write and, or, not)";
      return false;
    }
  }
  return true;
}

// A rule's right-hand side, parsed with node names still unresolved:
// Var nodes hold a position in names.
struct ExprParser {
  // A reference, not a copy: the token vector must outlive the parser.
  const std::vector<std::string_view> &toks;
  std::size_t pos;
  std::vector<std::string_view> names;
  std::string error;

  ExprParser(const std::vector<std::string_view> &t, std::size_t start) : toks(t), pos(start) {}

  // Null stands for the end of the line, which show() turns into words.
  const std::string_view *peek() const { return pos < toks.size() ? &toks[pos] : nullptr; }
  bool at(std::string_view t) const { return pos < toks.size() && toks[pos] == t; }

  // Keeps the first message only, and returns false so that a caller can fail and return in one
  // statement.
  bool fail(std::string message) {
    if (error.empty())
      error = std::move(message);
    return false;
  }

  // The weakest operator is the outermost call: parseOr reads terms with parseAnd, which reads
  // factors with parseNot. So "a or b and c" becomes Or(a, And(b, c)). A single term is passed
  // through without an Or node around it.
  bool parseOr(int depth, Expr &out) {
    Expr first;
    if (!parseAnd(depth, first))
      return false;
    if (!at("or")) {
      out = std::move(first);
      return true;
    }
    out = Expr();
    out.op = Expr::Op::Or;
    out.args.push_back(std::move(first));
    // A chain is collected in one flat node: "a or b or c" gives one Or with three args. The depth
    // is handed on unchanged, since a long chain nests nothing.
    while (at("or")) {
      ++pos;
      Expr term;
      if (!parseAnd(depth, term))
        return false;
      out.args.push_back(std::move(term));
    }
    return true;
  }

  bool parseAnd(int depth, Expr &out) {
    Expr first;
    if (!parseNot(depth, first))
      return false;
    if (!at("and")) {
      out = std::move(first);
      return true;
    }
    out = Expr();
    out.op = Expr::Op::And;
    out.args.push_back(std::move(first));
    while (at("and")) {
      ++pos;
      Expr term;
      if (!parseNot(depth, term))
        return false;
      out.args.push_back(std::move(term));
    }
    return true;
  }

  // Reads one operand with the 'not's and parentheses before it. Since 'not' takes only the
  // operand that follows, "not a and b" is And(Not(a), b). On failure the message is in error and
  // out is not to be used.
  bool parseNot(int depth, Expr &out) {
    // The rule starts at depth 0 and each 'not' or '(' adds one, so an operand inside 100 levels
    // is accepted and one inside 101 is refused. The limit also bounds the recursion here and in
    // resolve, so that a long run of '(' cannot exhaust the stack.
    if (depth > maxRuleDepth)
      return fail("expression nested deeper than " + std::to_string(maxRuleDepth) + " levels");
    const std::string_view *t = peek();
    if (t && *t == "not") {
      ++pos;
      Expr inner;
      if (!parseNot(depth + 1, inner))
        return false;
      out = Expr();
      out.op = Expr::Op::Not;
      out.args.push_back(std::move(inner));
      return true;
    }
    if (t && *t == "(") {
      ++pos;
      // Parentheses leave no node of their own: the inner expression goes straight into out, and
      // only the shape of the tree records them.
      if (!parseOr(depth + 1, out))
        return false;
      if (!at(")"))
        return fail("expected ')' but found " + show(peek()));
      ++pos;
      return true;
    }
    if (t && (*t == "True" || *t == "False")) {
      ++pos;
      out = Expr::constant(*t == "True");
      return true;
    }
    // Tested before the general case below, which would refuse Random too but with a less helpful
    // message.
    if (t && *t == "Random")
      return fail("Random is an initial value, not part of a rule");
    if (t && isNameStart((*t)[0]) && !isKeyword(*t)) {
      ++pos;
      // The variable gets the position its name is about to take in names. Names are not merged:
      // "a and a" gives positions 0 and 1, both for "a".
      out = Expr::variable(static_cast<int>(names.size()));
      names.push_back(*t);
      return true;
    }
    // Reached for a misplaced operator or sign and for the end of the line, where t is null.
    return fail("expected a node name, True, False, 'not' or '(' but found " + show(t));
  }
};

// A parsed rule waits here until all lines are read, because it may read nodes whose initial
// values stand further down.
struct PendingRule {
  int line;
  std::string name;
  Expr expr;
  std::vector<std::string> names;   // read, in order of appearance
};

struct PendingNoise {
  int line;
  std::string node;
};

// Resolves the placeholder positions of a parsed rule into node indices.
void resolve(Expr &e, const std::vector<int> &index) {
  // index[k] is the node of the k-th name read. This must run exactly once per rule: a second pass
  // would take node indices for positions.
  if (e.op == Expr::Op::Var)
    e.var = index[static_cast<std::size_t>(e.var)];
  for (Expr &a : e.args)
    resolve(a, index);
}

// A text of blanks only gives an empty view, as the second loop stops where the first one did.
std::string_view stripBlanks(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && isBlank(s[a]))
    ++a;
  while (b > a && isBlank(s[b - 1]))
    --b;
  return s.substr(a, b - a);
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isBlank(s[i]))
      ++i;
    std::size_t j = i;
    while (j < s.size() && !isBlank(s[j]))
      ++j;
    // Blanks at the end of the text leave j equal to i, which must not add an empty word.
    if (j > i)
      out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Whether the tokens of a line read as an initial value ("NAME = True",
// False or Random, nothing after), the one statement a file with @model
// may hold.
bool initialValue(const std::vector<std::string_view> &toks) {
  // toks[0][0] needs no length check, because tokenize never stores an empty token.
  return toks.size() == 3 && isNameStart(toks[0][0]) && !isKeyword(toks[0]) && toks[1] == "=" &&
         (toks[2] == "True" || toks[2] == "False" || toks[2] == "Random");
}

class Reader {
public:
  // Works once per Reader: it moves the collected network out into the result, and the line maps
  // keep their entries.
  ReadResult read(std::string_view text);

private:
  ReadResult named();
  void statement(int number, const std::vector<std::string_view> &toks);
  void setting(int number, std::string_view line);
  void settingLineErrors(int number, std::string_view line);
  void error(int line, std::string message) { errors.push_back({line, std::move(message)}); }
  // Registers the first occurrence of a setting; false (with the error)
  // for a repeated one.
  bool first(std::map<std::string, int> &seen, const std::string &key, int number,
             const std::string &what);

  // Gives -1 for an unknown name. The answer is final only once every line is read, so checks of
  // names wait for the end of read().
  int indexOf(const std::string &name) const {
    auto it = nodeIndex.find(name);
    return it == nodeIndex.end() ? -1 : it->second;
  }

  Network net;
  std::optional<ModelReference> model;
  // The first line with a rule (or what tries to be a rule or an initial
  // value but is neither), which a file with @model may not have.
  int firstStatement = 0;
  // Problems of @ lines, held apart from errors because a file with @model reports all of them but
  // only some of the statement errors.
  std::vector<Diagnostic> settingErrors;
  // Maps a node's name to its position in net.nodes, the number that resolve puts into the rules.
  std::map<std::string, int> nodeIndex;
  // Each map holds, per name or setting, the line of its first valid occurrence.
  std::map<std::string, int> valueLine, ruleLine, settingLine, noiseLine, fixLine;
  std::vector<PendingRule> rules;
  std::vector<PendingNoise> noises, fixes;
  std::vector<Diagnostic> errors;
};

bool Reader::first(std::map<std::string, int> &seen, const std::string &key, int number,
                   const std::string &what) {
  auto it = seen.find(key);
  if (it != seen.end()) {
    error(number, what + " (the first is on line " + std::to_string(it->second) + ")");
    return false;
  }
  // Only the first line is stored, so a third occurrence also refers to the first. Callers check
  // the value before they call, so a malformed line does not count as the first one.
  seen.emplace(key, number);
  return true;
}

// Handles "NAME = value" and "NAME* = expression". The tokens must not be empty. An initial value
// creates its node at once, whereas a rule is only parsed and queued for read() to resolve.
void Reader::statement(int number, const std::vector<std::string_view> &toks) {
  std::string_view name = toks[0];
  if (!isNameStart(name[0]))
    return error(number, "expected a node name at the start of the line but found " + quoted(name));
  if (isKeyword(name))
    return error(number, quoted(name) + " is a keyword, not a node name");
  if (name == "time")
    return error(number, quoted(name) + " cannot be a node name: the trace's first column is time");
  std::size_t pos = 1;
  bool rule = false;
  // The star is a token of its own, so "a* = b", "a * = b" and "a *= b" all read the same.
  if (pos < toks.size() && toks[pos] == "*") {
    rule = true;
    ++pos;
  }
  if (pos >= toks.size() || toks[pos] != "=") {
    std::string shown = std::string(name) + (rule ? "*" : "");
    return error(number, "expected '=' after '" + shown + "' but found " +
                             show(pos < toks.size() ? &toks[pos] : nullptr));
  }
  ++pos;
  if (!rule) {
    // A rule written without its star, such as "a = b", ends up here and is told which initial
    // values are possible.
    const std::string_view *v = pos < toks.size() ? &toks[pos] : nullptr;
    if (!v || (*v != "True" && *v != "False" && *v != "Random"))
      return error(number, "expected True, False or Random after '" + std::string(name) +
                               " =' but found " + show(v));
    if (pos + 1 < toks.size())
      return error(number, "unexpected " + quoted(toks[pos + 1]) + " after the initial value");
    std::string key(name);
    if (!first(valueLine, key, number, "second initial value for " + quoted(name)))
      return;
    // The value is recorded twice, in the settings and as a node, because an @model line may still
    // follow. At the end named() drops the nodes and read() drops the settings' copy.
    net.settings.init[key] = *v == "True" ? Init::True : *v == "False" ? Init::False : Init::Random;
    Node node;
    node.name = key;
    node.init = *v == "True" ? Init::True : *v == "False" ? Init::False : Init::Random;
    node.valueLine = number;
    // Taken before the push_back, so the size is the position the new node is about to get.
    nodeIndex[key] = static_cast<int>(net.nodes.size());
    net.nodes.push_back(std::move(node));
    return;
  }
  ExprParser parser(toks, pos);
  Expr expr;
  // parseOr stops at the first token it cannot use, so "a b" parses as "a" with "b" left over.
  // That remainder has to be turned into an error here.
  if (parser.parseOr(0, expr) && parser.peek())
    parser.fail("unexpected " + show(parser.peek()) + " after a complete expression");
  if (!parser.error.empty())
    return error(number, parser.error);
  std::string key(name);
  if (!first(ruleLine, key, number, "second rule for " + quoted(name)))
    return;
  PendingRule r{number, key, std::move(expr), {}};
  for (std::string_view n : parser.names)
    r.names.emplace_back(n);
  rules.push_back(std::move(r));
}

void Reader::setting(int number, std::string_view line) {
  // Errors of setting lines are kept apart from those of statements, which
  // a file with @model replaces by one.
  std::size_t before = errors.size();
  settingLineErrors(number, line);
  settingErrors.insert(settingErrors.end(), errors.begin() + static_cast<std::ptrdiff_t>(before),
                       errors.end());
  // Cuts errors back to its former length: with two statement errors before and one new setting
  // error, the new one moves to settingErrors and two remain.
  errors.resize(before);
}

void Reader::settingLineErrors(int number, std::string_view line) {
  // There is at least one word, since read() calls this only for a line whose first non-blank
  // character is '@'.
  std::vector<std::string_view> w = words(line);
  std::string_view word = w[0];
  // The words are views into line, so the pointer difference is the offset just after the
  // setting's name. Inner blanks survive in rest, so "@model my file.bn" names "my file.bn".
  std::string_view rest =
      stripBlanks(line.substr(static_cast<std::size_t>(word.data() + word.size() - line.data())));
  Settings &s = net.settings;
  if (word == "@steps") {
    std::uint64_t steps = 0;
    if (w.size() != 2 || !parseSteps(w[1], steps))
      return error(number, "@steps takes a whole number 0 or greater, not " + quoted(rest));
    if (first(settingLine, "@steps", number, "second @steps setting"))
      s.steps = steps;
  } else if (word == "@scheme") {
    Scheme scheme = Scheme::Sync;
    if (w.size() != 2 || !parseScheme(w[1], scheme))
      return error(number,
                   "unknown update scheme " + quoted(rest) + " (use " + schemeChoices() + ")");
    if (first(settingLine, "@scheme", number, "second @scheme setting"))
      s.scheme = scheme;
  } else if (word == "@noise") {
    // The count includes "@noise" itself: two words set the rate for every node, three set it for
    // the named one.
    if (w.size() != 2 && w.size() != 3)
      return error(number, "@noise takes a probability, or a node and a probability");
    std::string_view q = w.back();
    double p = 0;
    if (!parseProbability(q, p))
      return error(number, "noise must be a probability from 0 to 1, not " + quoted(q));
    if (w.size() == 2) {
      if (first(settingLine, "@noise", number, "second @noise setting"))
        s.noise = p;
    } else {
      std::string node(w[1]);
      if (first(noiseLine, node, number, "second @noise setting for " + quoted(node))) {
        s.nodeNoise[node] = p;
        // The node may be defined further down or in another model, so its name is queued with its
        // line and checked later.
        noises.push_back({number, node});
      }
    }
  } else if (word == "@fix") {
    if (w.size() != 3 || (w[2] != "0" && w[2] != "1"))
      return error(number, "@fix takes a node and 0 or 1, not " + quoted(rest));
    std::string node(w[1]);
    if (first(fixLine, node, number, "second @fix setting for " + quoted(node))) {
      s.fix[node] = w[2] == "1";
      fixes.push_back({number, node});
    }
  } else if (word == "@model") {
    if (rest.empty())
      return error(number, "@model takes the name of a model file");
    // The three line maps start empty; named() fills them once the whole file is read.
    if (first(settingLine, "@model", number, "second @model setting"))
      model = ModelReference{std::string(rest), number, {}, {}, {}};
  } else if (word == "@init-file") {
    if (rest.empty())
      return error(number, "@init-file takes the name of a file of start states");
    if (first(settingLine, "@init-file", number, "second @init-file setting"))
      s.initFile = std::string(rest);
  } else {
    error(number, "unknown setting " + quoted(word) +
                      " (use @steps, @scheme, @noise, @fix, @init-file or @model)");
  }
}

// The earliest line wins; of two on one line, the first message in byte
// order (as Python's min() of (line, message) pairs).
Diagnostic earliest(const std::vector<Diagnostic> &errors) {
  // The list must not be empty, since the result of min_element is dereferenced. Both callers test
  // that first.
  return *std::min_element(errors.begin(), errors.end(),
                           [](const Diagnostic &a, const Diagnostic &b) {
                             return a.line < b.line || (a.line == b.line && a.message < b.message);
                           });
}

// A file with @model: its settings, or the error on its earliest line,
// the first line with a rule or initial value being one.
ReadResult Reader::named() {
  std::vector<Diagnostic> all = settingErrors;
  // The errors of initial values (a second one, a bad name) come before
  // the first line that holds anything else.
  for (const Diagnostic &d : errors)
    if (firstStatement == 0 || d.line < firstStatement)
      all.push_back(d);
  if (firstStatement > 0)
    all.push_back({firstStatement, "a file that names its model with @model holds only settings "
                                   "and initial values"});
  ReadResult result;
  if (!all.empty()) {
    result.error = earliest(all);
    return result;
  }
  // Passes on the line of every per-node setting, so that a name missing from the named model can
  // still be reported at its place in this file.
  for (const PendingNoise &n : noises)
    model->noiseLines[n.node] = n.line;
  for (const PendingNoise &n : fixes)
    model->fixLines[n.node] = n.line;
  for (const auto &[node, line] : valueLine)
    model->initLines[node] = line;
  // The initial values are settings here, for the named model's nodes.
  net.nodes.clear();
  result.network = std::move(net);
  result.modelFile = std::move(model);
  return result;
}

ReadResult Reader::read(std::string_view text) {
  int number = 0;
  std::size_t start = 0;
  // The comparison includes the end, so an empty text counts as one empty line. After the last
  // line start is size + 1, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    // Cut before anything else is looked at, so '#' starts a comment on setting lines too and a
    // file name there cannot contain one.
    std::size_t hash = line.find('#');
    if (hash != std::string_view::npos)
      line = line.substr(0, hash);
    std::size_t firstChar = 0;
    while (firstChar < line.size() && isBlank(line[firstChar]))
      ++firstChar;
    // Settings must branch off before tokenize, which would refuse '@' as well as the digits and
    // points in their values.
    if (firstChar < line.size() && line[firstChar] == '@') {
      setting(number, line);
      continue;
    }
    std::vector<std::string_view> toks;
    std::string message;
    bool tokens = tokenize(line, toks, message);
    // After a bad character toks still holds the tokens before it, so "a = True &" does not count
    // as a statement and keeps its own message even in a file with @model.
    if (firstStatement == 0 && (!tokens || !toks.empty()) && !initialValue(toks))
      firstStatement = number;
    if (!tokens)
      error(number, message);
    else if (!toks.empty())
      statement(number, toks);
  }
  // Decided only now because @model may stand on any line. The rules queued so far are then
  // dropped unresolved.
  if (model)
    return named();

  for (PendingRule &r : rules) {
    int self = indexOf(r.name);
    if (self < 0) {
      error(r.line, "rule for " + quoted(r.name) + ", which has no initial value");
      continue;
    }
    // Runs parallel to r.names, as resolve needs it. The search stops at the first unknown name,
    // so a rule gives at most one such error.
    std::vector<int> index;
    auto unknown = r.names.end();
    for (auto it = r.names.begin(); it != r.names.end(); ++it) {
      int i = indexOf(*it);
      if (i < 0) {
        unknown = it;
        break;
      }
      index.push_back(i);
    }
    if (unknown != r.names.end()) {
      error(r.line, "rule for " + quoted(r.name) + " reads " + quoted(*unknown) +
                        ", which has no initial value");
      continue;
    }
    resolve(r.expr, index);
    Node &node = net.nodes[static_cast<std::size_t>(self)];
    node.rule = std::move(r.expr);
    node.ruleLine = r.line;
  }
  for (const PendingNoise &n : noises)
    if (indexOf(n.node) < 0)
      error(n.line, "noise names " + quoted(n.node) + ", which is not a node");
  for (const PendingNoise &n : fixes)
    if (indexOf(n.node) < 0)
      error(n.line, "@fix names " + quoted(n.node) + ", which is not a node");
  // A model's own initial values are its nodes.
  net.settings.init.clear();
  // The order of the merged list does not matter, because earliest() picks by line and message.
  errors.insert(errors.end(), settingErrors.begin(), settingErrors.end());

  ReadResult result;
  if (!errors.empty()) {
    result.error = earliest(errors);
  } else if (net.nodes.empty()) {
    // Reported only when no line has an error, so an empty file gets this message while a file
    // with one bad line gets that line's.
    result.error = Diagnostic{0, "the rules define no node"};
  } else {
    result.network = std::move(net);
  }
  return result;
}

} // namespace

bool parseSteps(std::string_view text, std::uint64_t &steps) {
  if (text.empty())
    return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    unsigned d = static_cast<unsigned>(c - '0');
    // Tests v * 10 + d > maxSteps without overflowing. With v = 922337203685477580, d = 7 passes
    // and gives exactly maxSteps, while for d = 8 the quotient is one smaller and the text is
    // refused.
    if (v > (maxSteps - d) / 10)
      return false;
    v = v * 10 + d;
  }
  // Written only on success, so the caller's value survives a refused text.
  steps = v;
  return true;
}

bool parseScheme(std::string_view text, Scheme &scheme) {
  for (const SchemeRow &row : schemeRows)
    if (text == row.name) {
      scheme = row.scheme;
      return true;
    }
  return false;
}

const char *schemeName(Scheme scheme) { return schemeRow(scheme).name; }

std::vector<std::string> schemeNames() {
  std::vector<std::string> names;
  for (const SchemeRow &row : schemeRows)
    names.push_back(row.name);
  return names;
}

std::string schemeChoices() {
  std::string text;
  const std::size_t n = std::size(schemeRows);
  // The separator depends on the position: with three rows, i = 0 adds none, i = 1 adds ", " and i
  // = 2 adds " or ".
  for (std::size_t i = 0; i < n; ++i)
    text += std::string(i == 0 ? "" : i + 1 == n ? " or " : ", ") + schemeRows[i].name;
  return text;
}

// The syntax is checked by hand because strtod accepts more: leading blanks, signs, hexadecimal,
// "inf" and "nan". So ".5" and "1e-3" pass, while "5." and "+0.5" do not.
bool parseProbability(std::string_view text, double &p) {
  auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  // [digits][.]digits: the digits after an optional point are required.
  std::size_t i = 0;
  while (digit(i))
    ++i;
  std::size_t intDigits = i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::size_t from = i;
    while (digit(i))
      ++i;
    if (i == from)
      return false;
  } else if (intDigits == 0) {
    return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      ++i;
    std::size_t from = i;
    while (digit(i))
      ++i;
    if (i == from)
      return false;
  }
  // Anything left over, even a blank, refuses the text.
  if (i != text.size())
    return false;
  // strtod rounds to nearest in the C locale, which a program has until it
  // calls setlocale; ERANGE (underflow to 0, overflow) still gives the
  // value float() gives.
  std::string copy(text);
  errno = 0;
  // strtod needs a terminated string, which a string_view does not promise, hence the copy.
  double v = std::strtod(copy.c_str(), nullptr);
  // An overflowing text such as "1e999" comes back as infinity and is refused here. Written as a
  // negation, the test would refuse a NaN too.
  if (!(v >= 0.0 && v <= 1.0))
    return false;
  p = v;
  return true;
}

ReadResult readBn(std::string_view text) {
  std::size_t bad = firstBadUtf8(text);
  if (bad != std::string_view::npos) {
    ReadResult r;
    auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(bad), '\n');
    r.error = Diagnostic{static_cast<int>(line) + 1, "the file is not UTF-8 text"};
    return r;
  }
  return Reader().read(text);
}

} // namespace smc::engine
