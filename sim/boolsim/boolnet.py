# Reads the two text formats in which the field's tools keep Boolean
# networks, into the Model of rules.py:
#
#   BoolNet's text format (R package BoolNet, loadNetwork/saveNetwork):
#       targets, factors            header line ("functions" also allowed)
#       A, B & !(C | D)             one line per target
#   .bnet (pyboolnet, colomoto tools): the same lines; the header is
#       optional, since several tools write none.
#
# Expressions: & (and), | (or), ! (not), parentheses, the constants 0 and
# 1, and node names (a letter or '_', then letters, digits or '_'); '!'
# binds tightest, then '&', then '|', as in BoolNet. '#' starts a comment.
# Neither format carries initial values or run settings: every node starts
# Random, except that in BoolNet's format a target whose factor reads no
# node (such as 0 or 1) is fixed, as loadNetwork fixes it: it starts at
# that value too. A name read by some factor but never a target is an input
# (no rule), appended after the targets in order of first appearance, as
# both BoolNet and pyboolnet do. BoolNet's probabilistic networks (a third
# column "probabilities", or a target given twice) and its extended
# operators (all, any, maj, sumgt, timeis, ..., time delays A[-1]) are
# refused, each with a message that says so.

from . import rules as _rules

MAX_DEPTH = _rules.MAX_DEPTH
_OPERATORS = "&|!(),"
_EXTENDED = ("all", "any", "maj", "sumis", "sumgt", "sumlt", "timeis",
             "timelt", "timegt")


def _tokens(text):
    """Splits one line (comment removed) into tokens: runs of letters,
    digits, '_' and '.' (names and numbers), and the characters of
    _OPERATORS. Returns (tokens, None) or (None,
    message)."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c in _rules.BLANKS:
            i += 1
        elif c == "_" or c == "." or c.isascii() and c.isalnum():
            # Names, and numbers such as a probability column's 0.5.
            j = i + 1
            while j < n and (text[j] in "_." or text[j].isascii()
                             and text[j].isalnum()):
                j += 1
            out.append(text[i:j])
            i = j
        elif c in _OPERATORS:
            out.append(c)
            i += 1
        else:
            hint = ""
            if c == "[":
                hint = " (time delays are not supported)"
            elif c in "~^":
                hint = " (write &, |, !)"
            return None, "unexpected character %r%s" % (c, hint)
    return out, None


def _show(token):
    return "the end of the line" if token is None else "'%s'" % token


class _Expr:
    """Recursive-descent parser of one factor, producing a Python
    expression over s[<name>] placeholders, like rules._Expr."""

    def __init__(self, toks):
        self.toks = toks
        self.pos = 0
        self.names = []
        self.error = None

    def peek(self):
        return self.toks[self.pos] if self.pos < len(self.toks) else None

    def fail(self, message):
        if self.error is None:
            self.error = message
        return None

    def parse_or(self, depth):
        terms = [self.parse_and(depth)]
        while self.error is None and self.peek() == "|":
            self.pos += 1
            terms.append(self.parse_and(depth))
        if self.error is not None:
            return None
        return terms[0] if len(terms) == 1 else " or ".join(terms)

    def parse_and(self, depth):
        terms = [self.parse_not(depth)]
        while self.error is None and self.peek() == "&":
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
        if t == "!":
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
        if t == "0" or t == "1":
            self.pos += 1
            return "False" if t == "0" else "True"
        if t is not None and _rules.is_name(t):
            self.pos += 1
            if t.lower() in _EXTENDED and self.peek() == "(":
                return self.fail("BoolNet's operator '%s' is not supported "
                                 "(write the function with &, |, !)" % t)
            self.names.append(t)
            return "s[%s]" % t
        return self.fail("expected a node name, 0, 1, '!' or '(' but found "
                         "%s" % _show(t))


def _is_header(toks):
    return toks[0].lower() == "targets"


def _header(toks, text):
    """None for a good header line (its tokens and its text), else the
    line's error. Words are compared in any case, as BoolNet does."""
    words = [t.lower() for t in toks]
    if words[1:2] == [","] and words[2:3] in (["factors"], ["functions"]):
        if len(words) == 3:
            return None
        if words[3:] == [",", "probabilities"]:
            return ("probabilistic networks (a third column "
                    "'probabilities') are not supported")
    return ("expected the header 'targets, factors' but found '%s'"
            % text.strip(_rules.BLANKS))


def _line(toks):
    """Reads one rule line's tokens: (target, expression, names, None) or
    (None, None, None, message)."""
    target = toks[0]
    if not _rules.is_name(target):
        return None, None, None, ("expected a target name at the start of "
                                  "the line but found '%s'" % target)
    if target in _rules.RESERVED:
        return None, None, None, ("'%s' cannot be a node name: the trace's "
                                  "first column is time" % target)
    if toks[1:2] != [","]:
        return None, None, None, ("expected ',' after '%s' but found %s"
                                  % (target, _show(toks[1] if toks[1:]
                                                   else None)))
    parser = _Expr(toks[2:])
    expr = parser.parse_or(0)
    if parser.error is None and parser.peek() == ",":
        parser.fail("unexpected third column (probabilistic networks are "
                    "not supported)")
    elif parser.error is None and parser.peek() is not None:
        parser.fail("unexpected %s after a complete expression"
                    % _show(parser.peek()))
    if parser.error is not None:
        return None, None, None, parser.error
    return target, expr, parser.names, None


def parse(text, boolnet):
    """Parses the text of a BoolNet network file (boolnet true: header
    required, constant targets fixed) or of a .bnet file. Returns (model,
    None) or (None, (line, message)), the error on the earliest line."""
    model = _rules.Model()
    rules = []      # (line, target, expression, names read)
    errors = []
    header = False
    for number, line in enumerate(text.split("\n"), 1):
        body = _rules.strip_comment(line)
        toks, error = _tokens(body)
        if error is None and not toks:
            continue
        if not header:
            header = True
            if error is None and _is_header(toks):
                error = _header(toks, body)
                if error is None:
                    continue
            elif boolnet and error is None:
                error = "expected the header 'targets, factors'"
        if error is None:
            target, expr, names, error = _line(toks)
        if error is not None:
            errors.append((number, error))
            continue
        if target in model.rule_line:
            errors.append((number, "second rule for '%s' (the first is on "
                           "line %d)" % (target, model.rule_line[target])))
            continue
        model.rule_line[target] = number
        model.index[target] = len(model.names)
        model.names.append(target)
        model.initial.append(None)
        model.rules.append(None)
        rules.append((number, target, expr, names))
    for _, _, _, names in rules:
        for name in names:
            if name not in model.index and name not in _rules.RESERVED:
                model.index[name] = len(model.names)
                model.names.append(name)
                model.initial.append(None)
                model.rules.append(None)
    for number, target, expr, names in rules:
        if "time" in names:
            errors.append((number, "'time' cannot be a node name: the "
                           "trace's first column is time"))
            continue
        for name in set(names):
            expr = expr.replace("s[%s]" % name, "s[%d]" % model.index[name])
        i = model.index[target]
        model.rules[i] = expr
        if boolnet and not names:
            model.initial[i] = bool(eval(expr, {"__builtins__": {}}))
    return _rules.result(model, errors, "the file defines no node")
