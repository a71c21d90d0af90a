// The property parser: a hand-written lexer and recursive descent, one
// function per grammar rule (see Parser.h).
#include "Parser.h"

#include <charconv>

#include "Names.h"

namespace bltl {

namespace {

// The order from Less to NotEqual matters: isComparison() tests that range and comparison()
// subtracts Less to index its operator table, so a change here has to be made there too. Error
// stands for a token that could not be read, and for whatever next() is asked for once a
// diagnostic exists.
enum class Tok {
  End,
  Number,
  Name,
  True,
  False,
  F,
  G,
  X,
  U,
  Not,
  And,
  Or,
  Implies,
  Less,
  LessEq,
  Greater,
  GreaterEq,
  Equal,
  NotEqual,
  Plus,
  Minus,
  Star,
  Slash,
  LParen,
  RParen,
  LBracket,
  RBracket,
  Comma,
  Error,
};

// The half-open range begin..end cuts the token's spelling out of the text. For a quoted name it
// includes the quotes, while name holds only what is between them.
struct Token {
  Tok kind = Tok::End;
  int line = 1;
  int col = 1;
  size_t begin = 0; // the token's bytes in the text
  size_t end = 0;
  double value = 0;
  std::string name;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only bare words pass through here. A quoted word skips this lookup, which is how a variable can
// be called F or true.
Tok keywordToken(Keyword k) {
  switch (k) {
  case Keyword::F:
    return Tok::F;
  case Keyword::G:
    return Tok::G;
  case Keyword::X:
    return Tok::X;
  case Keyword::U:
    return Tok::U;
  case Keyword::True:
    return Tok::True;
  case Keyword::False:
    return Tok::False;
  default:
    return Tok::Name;
  }
}

// Looks one token ahead. Each rule function starts with tok at its first token and leaves tok at
// the first token after it. It returns the index of the node it built, or -1 once a diagnostic has
// been recorded, and callers pass the -1 up without going on. An object serves for one run(),
// which moves the result out.
class Parser {
public:
  explicit Parser(std::string_view text) : text(text) {}

  ParseResult run() {
    next();
    if (tok.kind == Tok::End) {
      fail(tok, "the property is empty");
    } else {
      int root = formula();
      // A character the lexer rejects right after a complete operand also lands here: its own
      // message came first, so this one is dropped. The root is then still non-negative, so it is
      // the diagnostics that tell whether parsing succeeded.
      if (root >= 0 && tok.kind != Tok::End)
        fail(tok,
             "expected an operator or the end of the property, found " + describe(tok) + hint(tok));
      result.formula.root = root;
    }
    // The move is needed because result is a member; returning it plainly would copy the whole
    // formula.
    return std::move(result);
  }

private:
  std::string_view text;
  size_t pos = 0;
  int line = 1;
  // Offset of the current line's first byte. Columns are counted from it in bytes, starting at 1.
  size_t lineStart = 0;
  Token tok;
  Token prev;     // the token before tok
  int depth = -1; // the whole property is level 0, each nesting one more
  ParseResult result;

  bool failed() const { return !result.diags.empty(); }

  // Only the first error is kept. Functions may therefore report on the way out without checking
  // whether something deeper already did.
  void fail(int l, int c, std::string message) {
    if (!failed())
      result.diags.push_back(Diag{l, c, std::move(message), lineText(text, l)});
  }
  void fail(const Token &t, std::string message) { fail(t.line, t.col, std::move(message)); }

  std::string describe(const Token &t) const {
    switch (t.kind) {
    case Tok::End:
      return "the end of the property";
    case Tok::Number:
      return "number '" + quote(text.substr(t.begin, t.end - t.begin)) + "'";
    default:
      return "'" + quote(text.substr(t.begin, t.end - t.begin)) + "'";
    }
  }

  // Where a token in the wrong place is another language's Boolean
  // operator ('&&', '||', 'and', 'or', 'not'), the way this one writes it.
  // Such words are still names where a name fits (a node may be called
  // 'and'), so the hint comes only with an error.
  std::string hint(const Token &t) const {
    // Gives an empty string, not null, for other tokens, so that callers can test its first
    // character.
    auto word = [](const Token &w) {
      if (w.kind != Tok::Name)
        return "";
      for (const char *name : {"and", "AND", "And"})
        if (w.name == name)
          return "&";
      for (const char *name : {"or", "OR", "Or"})
        if (w.name == name)
          return "|";
      for (const char *name : {"not", "NOT", "Not"})
        if (w.name == name)
          return "!";
      return "";
    };
    auto written = [](const std::string &as, const char *is) {
      return " ('" + as + "' is written '" + is + "')";
    };
    // '&&' arrives as two And tokens, and the second is the one found where an operand should be.
    // Requiring prev to end where t begins keeps the hint away from '& &' with a space between.
    const bool doubled = prev.kind == t.kind && prev.end == t.begin;
    if (doubled && t.kind == Tok::And)
      return written("&&", "&");
    if (doubled && t.kind == Tok::Or)
      return written("||", "|");
    if (*word(t))
      return written(t.name, word(t));
    // 'not p' reads 'not' as a name, so the error comes at 'p'.
    if (std::string(word(prev)) == "!")
      return written(prev.name, "!");
    return "";
  }

  // Lexer. ------------------------------------------------------------

  void skipSpace() {
    while (pos < text.size()) {
      char c = text[pos];
      if (c == '\n') {
        ++pos;
        ++line;
        lineStart = pos;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos;
      } else if (c == '#') {
        // Stops before the newline, so that the branch above counts the line and moves lineStart.
        while (pos < text.size() && text[pos] != '\n')
          ++pos;
      } else {
        break;
      }
    }
  }

  // Reports at tok's line and column, so next() has to set them before any lexing starts. The
  // Error kind then makes the grammar functions give up without a second message.
  void lexError(const std::string &message) {
    fail(tok, message);
    tok.kind = Tok::Error;
  }

  void next() {
    // After an error the text is not read further. The Error kind matches no operator, so every
    // loop in the grammar ends.
    if (failed()) {
      tok.kind = Tok::Error;
      return;
    }
    skipSpace();
    // Has to come before tok is cleared, since hint() compares the two. The fresh Token also drops
    // the old name and value.
    prev = tok;
    tok = Token();
    tok.line = line;
    tok.col = static_cast<int>(pos - lineStart) + 1;
    tok.begin = pos;
    if (pos >= text.size()) {
      tok.end = pos;
      tok.kind = Tok::End;
      return;
    }
    char c = text[pos];
    // The '\0' at the end of the text equals none of the second characters tested below, so a
    // final '<' is read as Less.
    char d = pos + 1 < text.size() ? text[pos + 1] : '\0';
    auto single = [&](Tok k) {
      tok.kind = k;
      tok.end = ++pos;
    };
    // Takes the longer operator where both fit: 'a->b' is an implication, not a minus followed by
    // '>'.
    auto twoOrOne = [&](char second, Tok two, Tok one) {
      if (d == second) {
        tok.kind = two;
        pos += 2;
      } else {
        tok.kind = one;
        ++pos;
      }
      tok.end = pos;
    };
    if (isDigit(c)) {
      lexNumber();
    } else if (isNameStart(c)) {
      size_t b = pos;
      // The whole run of name characters is taken before the keyword lookup, so 'Fx' is one name
      // and not F applied to x.
      while (pos < text.size() && isNameChar(text[pos]))
        ++pos;
      tok.end = pos;
      tok.name = std::string(text.substr(b, pos - b));
      tok.kind = keywordToken(keyword(tok.name));
    } else if (c == '"') {
      ++pos;
      // Quotes lift the ban on reserved words but not the rules for characters: "U" is a name, "a
      // b" is an error.
      if (pos >= text.size() || !isNameStart(text[pos])) {
        tok.end = pos;
        return lexError("expected a name after '\"'");
      }
      size_t b = pos;
      while (pos < text.size() && isNameChar(text[pos]))
        ++pos;
      tok.name = std::string(text.substr(b, pos - b));
      if (pos >= text.size() || text[pos] != '"') {
        tok.end = pos;
        return lexError("expected '\"' to end the quoted name '" + tok.name + "'");
      }
      tok.end = ++pos;
      tok.kind = Tok::Name;
    } else {
      switch (c) {
      case '!':
        return twoOrOne('=', Tok::NotEqual, Tok::Not);
      case '<':
        return twoOrOne('=', Tok::LessEq, Tok::Less);
      case '>':
        return twoOrOne('=', Tok::GreaterEq, Tok::Greater);
      case '-':
        return twoOrOne('>', Tok::Implies, Tok::Minus);
      case '=':
        // d is known to match here, so the third argument is never chosen.
        if (d == '=')
          return twoOrOne('=', Tok::Equal, Tok::Equal);
        tok.end = pos + 1;
        return lexError("unexpected '=': equality is written '=='");
      case '&':
        return single(Tok::And);
      case '|':
        return single(Tok::Or);
      case '+':
        return single(Tok::Plus);
      case '*':
        return single(Tok::Star);
      case '/':
        return single(Tok::Slash);
      case '(':
        return single(Tok::LParen);
      case ')':
        return single(Tok::RParen);
      case '[':
        return single(Tok::LBracket);
      case ']':
        return single(Tok::RBracket);
      case ',':
        return single(Tok::Comma);
      default:
        tok.end = pos + 1;
        return lexError("unexpected character '" + quote(text.substr(pos, 1)) + "'");
      }
    }
  }

  // NUMBER: digits, then optionally '.' and digits, then optionally an
  // exponent: 'e' or 'E', an optional sign and digits.
  void lexNumber() {
    // A sign is not part of a number: '-2' is Minus and then 2, joined by negation().
    size_t b = pos;
    while (pos < text.size() && isDigit(text[pos]))
      ++pos;
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
      if (pos >= text.size() || !isDigit(text[pos])) {
        tok.end = pos;
        return lexError("expected a digit after the decimal point");
      }
      while (pos < text.size() && isDigit(text[pos]))
        ++pos;
    }
    // An 'e' directly after the digits commits to an exponent, so '2e' is an error rather than 2
    // followed by a name.
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
      ++pos;
      if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
      if (pos >= text.size() || !isDigit(text[pos])) {
        tok.end = pos;
        return lexError("expected the digits of the exponent");
      }
      while (pos < text.size() && isDigit(text[pos]))
        ++pos;
    }
    tok.end = pos;
    std::from_chars_result r = std::from_chars(text.data() + b, text.data() + pos, tok.value);
    // A literal such as 1e999 is refused here instead of entering the formula as some other value.
    if (r.ec == std::errc::result_out_of_range)
      return lexError("number '" + quote(text.substr(b, pos - b)) + "' is out of range");
    if (r.ec != std::errc() || r.ptr != text.data() + pos)
      return lexError("malformed number '" + quote(text.substr(b, pos - b)) + "'");
    tok.kind = Tok::Number;
  }

  // Nodes. ------------------------------------------------------------

  int add(Node n) {
    // Operands are added before their operator, so a node's index is greater than those of its
    // operands: 'a & b' gives a = 0, b = 1 and the And = 2.
    result.formula.nodes.push_back(std::move(n));
    return static_cast<int>(result.formula.nodes.size()) - 1;
  }

  // The node takes the position of its operator token, not of its left operand, so later messages
  // can point at the operator.
  int node(Op op, const Token &at, int left = -1, int right = -1) {
    Node n;
    n.op = op;
    n.left = left;
    n.right = right;
    n.line = at.line;
    n.col = at.col;
    return add(std::move(n));
  }

  bool numeric(int k) const { return isNumeric(result.formula.nodes[k].op); }

  std::string opText(const Token &t) const {
    return "'" + std::string(text.substr(t.begin, t.end - t.begin)) + "'";
  }

  // An arithmetic or comparison operator whose operands must be numbers.
  int arithmetic(Op op, const Token &at, int left, int right) {
    if (!numeric(left)) {
      fail(at, "the left operand of " + opText(at) + " is a formula; it must be a number");
      return -1;
    }
    if (!numeric(right)) {
      fail(at, "the right operand of " + opText(at) + " is a formula; it must be a number");
      return -1;
    }
    return node(op, at, left, right);
  }

  // Counts one level of nesting for as long as it lives.
  struct Nest {
    Parser &p;
    explicit Nest(Parser &p) : p(p) {
      // Depth starts at -1, which puts the outermost formula() at level 0. A constructor cannot
      // make its caller return, so each Nest is followed by a failed() check; without it the
      // recursion would go on past the limit.
      if (++p.depth > maxDepth)
        p.fail(p.tok,
               "the property is nested more than " + std::to_string(maxDepth) + " levels deep");
    }
    ~Nest() { --p.depth; }
  };

  // Grammar. ----------------------------------------------------------

  int formula() {
    Nest nest(*this);
    if (failed())
      return -1;
    int left = orExpr();
    if (left < 0 || tok.kind != Tok::Implies)
      return left;
    Token op = tok;
    next();
    // Recursion on the right makes 'a -> b -> c' mean a -> (b -> c). A parenthesis also comes back
    // through formula(), so its level is counted here and atom() needs no Nest.
    int right = formula();
    return right < 0 ? -1 : node(Op::Implies, op, left, right);
  }

  int orExpr() {
    int left = andExpr();
    // The loop groups to the left, 'a | b | c' as (a | b) | c, and uses no nesting level. A left
    // of -1 ends it.
    while (left >= 0 && tok.kind == Tok::Or) {
      Token op = tok;
      next();
      int right = andExpr();
      left = right < 0 ? -1 : node(Op::Or, op, left, right);
    }
    return left;
  }

  int andExpr() {
    int left = untilExpr();
    while (left >= 0 && tok.kind == Tok::And) {
      Token op = tok;
      next();
      int right = untilExpr();
      left = right < 0 ? -1 : node(Op::And, op, left, right);
    }
    return left;
  }

  // U binds tighter than '&' and groups to the right: 'p U<=5 q U<=3 r' is p U<=5 (q U<=3 r).
  int untilExpr() {
    int left = unary();
    if (left < 0 || tok.kind != Tok::U)
      return left;
    Token op = tok;
    next();
    double lower, upper;
    if (!bound(op, lower, upper))
      return -1;
    Nest nest(*this);
    if (failed())
      return -1;
    int right = untilExpr();
    if (right < 0)
      return -1;
    int k = node(Op::Until, op, left, right);
    // The bounds go in through the index, because adding a node may move the vector's storage.
    result.formula.nodes[k].lower = lower;
    result.formula.nodes[k].upper = upper;
    return k;
  }

  // A prefix operator takes another unary() as its operand, and that reaches down to a whole
  // comparison but not to U or '&'. So '!a < b' is !(a < b), while 'F<=5 p & q' is (F<=5 p) & q.
  int unary() {
    Token op = tok;
    Op kind;
    switch (tok.kind) {
    case Tok::Not:
      kind = Op::Not;
      break;
    case Tok::F:
      kind = Op::Eventually;
      break;
    case Tok::G:
      kind = Op::Always;
      break;
    case Tok::X:
      kind = Op::Next;
      break;
    default:
      return comparison();
    }
    next();
    double lower = 0, upper = 0;
    // Only F and G read a bound; for '!' and X the test stops early and both limits stay 0.
    if ((kind == Op::Eventually || kind == Op::Always) && !bound(op, lower, upper))
      return -1;
    Nest nest(*this);
    if (failed())
      return -1;
    int operand = unary();
    if (operand < 0)
      return -1;
    int k = node(kind, op, operand);
    result.formula.nodes[k].lower = lower;
    result.formula.nodes[k].upper = upper;
    return k;
  }

  static bool isComparison(Tok t) { return t >= Tok::Less && t <= Tok::NotEqual; }

  int comparison() {
    int left = sum();
    // Without a comparison operator the operand passes through unchecked, so a bare name, true or
    // a parenthesised formula can stand as a formula.
    if (left < 0 || !isComparison(tok.kind))
      return left;
    Token op = tok;
    static const Op ops[] = {Op::Less,      Op::LessEq, Op::Greater,
                             Op::GreaterEq, Op::Equal,  Op::NotEqual};
    // Relies on Tok and this table listing the six operators in the same order: LessEq is one past
    // Less and picks entry 1.
    Op kind = ops[static_cast<int>(tok.kind) - static_cast<int>(Tok::Less)];
    next();
    int right = sum();
    if (right < 0)
      return -1;
    int k = arithmetic(kind, op, left, right);
    if (k >= 0 && isComparison(tok.kind)) {
      fail(tok, "comparisons do not chain: write 'a < b & b < c' for 'a < b < c'");
      return -1;
    }
    return k;
  }

  // Grouping to the left matters for the value: '10 - 4 - 3' is (10 - 4) - 3 = 3, not 10 - (4 - 3)
  // = 9.
  int sum() {
    int left = product();
    while (left >= 0 && (tok.kind == Tok::Plus || tok.kind == Tok::Minus)) {
      Token op = tok;
      next();
      int right = product();
      left = right < 0 ? -1 : arithmetic(op.kind == Tok::Plus ? Op::Add : Op::Sub, op, left, right);
    }
    return left;
  }

  int product() {
    int left = negation();
    while (left >= 0 && (tok.kind == Tok::Star || tok.kind == Tok::Slash)) {
      Token op = tok;
      next();
      int right = negation();
      left = right < 0 ? -1 : arithmetic(op.kind == Tok::Star ? Op::Mul : Op::Div, op, left, right);
    }
    return left;
  }

  // Binds tighter than '*', so '-a * b' is (-a) * b. Repeated signs recurse, each using a nesting
  // level.
  int negation() {
    if (tok.kind != Tok::Minus)
      return atom();
    Token op = tok;
    next();
    Nest nest(*this);
    if (failed())
      return -1;
    int operand = negation();
    if (operand < 0)
      return -1;
    if (!numeric(operand)) {
      fail(op, "the operand of '-' is a formula; it must be a number");
      return -1;
    }
    return node(Op::Negate, op, operand);
  }

  int atom() {
    // The copy outlives next(), so an unclosed '(' can still be reported with the place where it
    // was opened.
    Token t = tok;
    switch (tok.kind) {
    case Tok::Number: {
      next();
      int k = node(Op::Number, t);
      result.formula.nodes[k].value = t.value;
      return k;
    }
    case Tok::Name: {
      next();
      int k = node(Op::Name, t);
      result.formula.nodes[k].name = t.name;
      return k;
    }
    case Tok::True:
      next();
      return node(Op::True, t);
    case Tok::False:
      next();
      return node(Op::False, t);
    case Tok::LParen: {
      next();
      int inner = formula();
      if (inner < 0)
        return -1;
      if (tok.kind != Tok::RParen) {
        fail(tok, "expected ')' to match the '(' at " + std::to_string(t.line) + ":" +
                      std::to_string(t.col) + ", found " + describe(tok) + hint(tok));
        return -1;
      }
      next();
      // Parentheses leave no node of their own; they only shape the tree.
      return inner;
    }
    case Tok::Error:
      return -1;
    default:
      fail(tok, "expected an operand, found " + describe(tok) + hint(tok));
      return -1;
    }
  }

  // bound := '<=' NUMBER | '[' NUMBER ',' NUMBER ']', after the operator op.
  bool bound(const Token &op, double &lower, double &upper) {
    // Built from op up front because tok moves on while the bound is read, yet each message should
    // name the operator.
    std::string after = " in the bound of " + opText(op);
    // The lexer has already joined '<='; 'F< =5' yields Less and is refused below. 'F<=5' gives
    // the window 0 to 5.
    if (tok.kind == Tok::LessEq) {
      next();
      lower = 0;
      return boundNumber(upper, after);
    }
    if (tok.kind != Tok::LBracket) {
      if (tok.kind != Tok::Error)
        fail(tok, "expected '<=' or '[' after " + opText(op) + ", found " + describe(tok));
      return false;
    }
    Token open = tok;
    next();
    if (!boundNumber(lower, after))
      return false;
    if (tok.kind != Tok::Comma) {
      if (tok.kind != Tok::Error)
        fail(tok, "expected ','" + after + ", found " + describe(tok));
      return false;
    }
    next();
    if (!boundNumber(upper, after))
      return false;
    if (tok.kind != Tok::RBracket) {
      if (tok.kind != Tok::Error)
        fail(tok, "expected ']'" + after + ", found " + describe(tok));
      return false;
    }
    next();
    // Equal limits are allowed, so [3,3] is a window of one point. The error points at the '[',
    // not at the token after the bound.
    if (lower > upper) {
      fail(open, "the lower bound exceeds the upper bound" + after);
      return false;
    }
    return true;
  }

  bool boundNumber(double &v, const std::string &after) {
    // A bound is a single literal, never an expression. Since '-' is a token of its own, '-1'
    // fails here, which is what keeps bounds non-negative.
    if (tok.kind != Tok::Number) {
      if (tok.kind != Tok::Error)
        fail(tok, "expected a non-negative number" + after + ", found " + describe(tok));
      return false;
    }
    v = tok.value;
    next();
    return true;
  }
};

} // namespace

ParseResult parseProperty(std::string_view text) { return Parser(text).run(); }

} // namespace bltl
