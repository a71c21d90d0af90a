# Reads the rule text of a Boolean-network model and compiles its update
# rules into Python functions, once per run.
#
# One statement per line, '#' starts a comment:
#   A = True | False | Random     initial value (Random: drawn anew every run)
#   A* = <expression>             update rule over and, or, not, parentheses,
#                                 True, False and node names
# A node without a rule keeps its value. The parser prints nothing: parse()
# returns the model, or None and the first error as (line, message), so a
# test can check diagnostics as data and the command line decides how to
# report them.

KEYWORDS = ("and", "or", "not", "True", "False", "Random")
RESERVED = ("time",)    # the first column of every trace
MAX_DEPTH = 100         # nesting of parentheses and 'not'


class Model:
    """A parsed network: nodes in the order of their initial values."""

    def __init__(self):
        self.names = []       # node names, trace column order
        self.index = {}       # name -> position in names
        self.initial = []     # True, False, or None for Random
        self.rules = []       # Python expression over s[i], or None
        self.value_line = {}   # name -> line of its initial value
        self.rule_line = {}    # name -> line of its rule

    def node_functions(self):
        """One function per node, computing its next value from a state
        list s; None for a node without a rule."""
        parts = ["None" if r is None else "lambda s: " + r
                 for r in self.rules]
        return list(_compile("(%s,)" % ", ".join(parts)))

    def sync_step(self):
        """A function mapping a state tuple to the next state tuple, every
        node computed from the previous state."""
        parts = [("s[%d]" % i) if r is None else "(%s)" % r
                 for i, r in enumerate(self.rules)]
        return _compile("lambda s: (%s,)" % ", ".join(parts))


def _compile(source):
    # eval() of the text, not compile(): the first call of compile() in a
    # process sets up the ast module's types (about a millisecond, as much
    # as the whole simulation).
    return eval(source, {"__builtins__": {}})


def _is_name_start(c):
    return c == "_" or ("a" <= c <= "z") or ("A" <= c <= "Z")


def _is_name_char(c):
    return _is_name_start(c) or ("0" <= c <= "9")


def is_name(text):
    """Whether the text is a node name's spelling (keywords included)."""
    return (text != "" and _is_name_start(text[0])
            and all(_is_name_char(c) for c in text))


# The blanks between tokens: the ASCII characters that str.split() takes
# for white space, so that both tokenisers below agree.
BLANKS = " \t\n\r\x0b\x0c\x1c\x1d\x1e\x1f"


def _tokens(text):
    """Splits one line (comment removed) into tokens; returns (tokens,
    None), or (None, message) for a character that starts no token. The
    common case is done by str.split, the exact diagnosis by _scan."""
    if text.isascii():
        toks = (text.replace("(", " ( ").replace(")", " ) ")
                .replace("*", " * ").replace("=", " = ").split())
        for t in toks:
            if not (t.isidentifier() or t in ("(", ")", "*", "=")):
                return _scan(text)
        return toks, None
    return _scan(text)


def _scan(text):
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c in BLANKS:
            i += 1
        elif _is_name_start(c):
            j = i + 1
            while j < n and _is_name_char(text[j]):
                j += 1
            out.append(text[i:j])
            i = j
        elif c in "()*=":
            out.append(c)
            i += 1
        else:
            hint = ""
            if c in "&|!~":
                hint = " (write and, or, not)"
            return None, "unexpected character %r%s" % (c, hint)
    return out, None


def _show(token):
    return "the end of the line" if token is None else "'%s'" % token


class _Expr:
    """Recursive-descent parser of one rule's right-hand side, producing a
    Python expression with node names replaced by s[<name>] placeholders
    (resolved once every initial value is known)."""

    def __init__(self, toks):
        self.toks = toks
        self.pos = 0
        self.names = []   # node names in order of appearance
        self.error = None

    def peek(self):
        return self.toks[self.pos] if self.pos < len(self.toks) else None

    def fail(self, message):
        if self.error is None:
            self.error = message
        return None

    def parse_or(self, depth):
        terms = [self.parse_and(depth)]
        while self.error is None and self.peek() == "or":
            self.pos += 1
            terms.append(self.parse_and(depth))
        if self.error is not None:
            return None
        return terms[0] if len(terms) == 1 else " or ".join(terms)

    def parse_and(self, depth):
        terms = [self.parse_not(depth)]
        while self.error is None and self.peek() == "and":
            self.pos += 1
            terms.append(self.parse_not(depth))
        if self.error is not None:
            return None
        return terms[0] if len(terms) == 1 else " and ".join(terms)

    def parse_not(self, depth):
        if self.error is not None:
            return None
        if depth > MAX_DEPTH:
            return self.fail("expression nested deeper than %d levels"
                             % MAX_DEPTH)
        t = self.peek()
        if t == "not":
            self.pos += 1
            inner = self.parse_not(depth + 1)
            return None if inner is None else "not " + inner
        if t == "(":
            self.pos += 1
            inner = self.parse_or(depth + 1)
            if self.error is not None:
                return None
            if self.peek() != ")":
                return self.fail("expected ')' but found %s"
                                 % _show(self.peek()))
            self.pos += 1
            return "(" + inner + ")"
        if t == "True" or t == "False":
            self.pos += 1
            return t
        if t == "Random":
            return self.fail("Random is an initial value, not part of a rule")
        if t is not None and _is_name_start(t[0]) and t not in KEYWORDS:
            self.pos += 1
            self.names.append(t)
            return "s[%s]" % t
        return self.fail("expected a node name, True, False, 'not' or '(' "
                         "but found %s" % _show(t))


def _statement(toks):
    """Parses one statement's tokens. Returns (kind, name, value, names,
    error) with kind 'init' (value True/False/None) or 'rule' (value the
    expression with placeholders, names the nodes it reads)."""
    name = toks[0]
    if not _is_name_start(name[0]):
        return None, None, None, None, (
            "expected a node name at the start of the line but found '%s'"
            % name)
    if name in KEYWORDS:
        return None, None, None, None, (
            "'%s' is a keyword, not a node name" % name)
    if name in RESERVED:
        return None, None, None, None, (
            "'%s' cannot be a node name: the trace's first column is time"
            % name)
    pos = 1
    kind = "init"
    if pos < len(toks) and toks[pos] == "*":
        kind = "rule"
        pos += 1
    shown = name + ("*" if kind == "rule" else "")
    if pos >= len(toks) or toks[pos] != "=":
        return None, None, None, None, (
            "expected '=' after '%s' but found %s"
            % (shown, _show(toks[pos] if pos < len(toks) else None)))
    pos += 1
    if kind == "init":
        rest = toks[pos:]
        if not rest or rest[0] not in ("True", "False", "Random"):
            return None, None, None, None, (
                "expected True, False or Random after '%s =' but found %s"
                % (name, _show(rest[0] if rest else None)))
        if len(rest) > 1:
            return None, None, None, None, (
                "unexpected '%s' after the initial value" % rest[1])
        value = {"True": True, "False": False, "Random": None}[rest[0]]
        return kind, name, value, None, None
    parser = _Expr(toks[pos:])
    expr = parser.parse_or(0)
    if parser.error is None and parser.peek() is not None:
        parser.fail("unexpected %s after a complete expression"
                    % _show(parser.peek()))
    if parser.error is not None:
        return None, None, None, None, parser.error
    return kind, name, expr, parser.names, None


def strip_comment(line):
    """The line without its comment ('#' to the end of the line)."""
    hash_at = line.find("#")
    return line if hash_at < 0 else line[:hash_at]


def read(lines):
    """Reads the statements of a list of lines (line 1 first). Returns
    (model, errors): the model holds every node whose initial value was
    read and the rules that could be resolved; errors is a list of (line,
    message), at most one per line. parse() and the .bn reader turn this
    into their result with result()."""
    model = Model()
    rules = []   # (line, name, expression, names read)
    errors = []
    for number, line in enumerate(lines, 1):
        toks, error = _tokens(strip_comment(line))
        if error is None and not toks:
            continue
        if error is None:
            kind, name, value, names, error = _statement(toks)
        if error is not None:
            errors.append((number, error))
            continue
        if kind == "init":
            if name in model.value_line:
                errors.append((number, "second initial value for '%s' "
                               "(the first is on line %d)"
                               % (name, model.value_line[name])))
                continue
            model.value_line[name] = number
            model.index[name] = len(model.names)
            model.names.append(name)
            model.initial.append(value)
            model.rules.append(None)
        else:
            if name in model.rule_line:
                errors.append((number, "second rule for '%s' (the first "
                               "is on line %d)"
                               % (name, model.rule_line[name])))
                continue
            model.rule_line[name] = number
            rules.append((number, name, value, names))
    for number, name, expr, names in rules:
        if name not in model.index:
            errors.append((number, "rule for '%s', which has no initial "
                           "value" % name))
            continue
        unknown = [n for n in names if n not in model.index]
        if unknown:
            errors.append((number, "rule for '%s' reads '%s', which has no "
                           "initial value" % (name, unknown[0])))
            continue
        for n in set(names):
            expr = expr.replace("s[%s]" % n, "s[%d]" % model.index[n])
        model.rules[model.index[name]] = expr
    return model, errors


def result(model, errors, empty="the rules define no node"):
    """(model, None), or (None, (line, message)) for the error on the
    earliest line; a model without nodes is the line-less error empty."""
    if errors:
        return None, min(errors)
    if not model.names:
        return None, (0, empty)
    return model, None


def parse(text):
    """Parses a whole rule text. Returns (model, None) or (None, (line,
    message)); line 0 means the error belongs to no single line. Of several
    errors the one on the earliest line is returned."""
    return result(*read(text.split("\n")))
