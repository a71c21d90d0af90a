# Reads a .bn model file: the rule language of rules.py plus setting lines
# that say how a run goes. A setting line is a line whose first non-blank
# character is '@' (comments removed first, as for rules):
#
#   @steps N          the horizon: the trace holds steps 0 to N
#   @scheme X         sync, async or single
#   @noise Q          one flip probability for every node
#   @noise NODE Q     the flip probability of one node (wins over @noise Q)
#   @fix NODE 0|1     the node is fixed at 0 (a knock-out) or 1 (an
#                     over-expression): it starts there, its rule is that
#                     constant and noise never flips it
#   @model FILE       the file holds settings (and initial values, NODE =
#                     True|False|Random) only; FILE (relative to the
#                     file's folder, any format boolsim reads) has the
#                     nodes and rules, and load() puts the settings,
#                     initial values and fixes over its own
#   @init-file FILE   start states from a CSV file (relative to the file's
#                     folder), as --init-file reads them (conditions.py)
#
# The rule tokeniser refuses '@', so no setting can be read as a rule. The
# C++ engine reads the same files with the same (line, message) pairs; the
# error on the earliest line wins, as in rules.parse().

from . import rules as _rules

MAX_STEPS = 2 ** 63 - 1
SCHEMES = ("sync", "async", "single")
_DIGITS = "0123456789"


class Settings:
    """What a model file says about a run; None (or no entry) where it says
    nothing."""

    def __init__(self):
        self.steps = None       # horizon, a whole number
        self.scheme = None      # "sync", "async" or "single"
        self.noise = None       # flip probability of every node
        self.node_noise = {}    # node name -> its own flip probability
        self.model = None       # @model: the file that holds the model
        self.init_file = None   # @init-file: a file of start states, as
        self.init_path = None   # written and as opened (boolsim.load)
        self.line = {}          # "@steps", "@scheme", "@noise", "@model"
        #                         -> line
        self.node_line = {}     # node name of @noise NODE Q -> line
        self.fix = {}           # node name -> True or False (@fix)
        self.fix_line = {}      # node name of @fix -> line
        self.init = {}          # @model files: node name -> True, False
        #                         or None (Random)
        self.init_line = {}     # node name of such an initial value -> line

    def flip_rates(self, model):
        """(node index, probability) for every node with a probability
        above 0, in node order."""
        base = self.noise or 0.0
        pairs = []
        for i, name in enumerate(model.names):
            p = self.node_noise.get(name, base)
            if p > 0:
                pairs.append((i, p))
        return pairs


def parse_steps(text):
    """The horizon written as text (ASCII digits only, at most 2^63-1), or
    None."""
    if text == "" or any(c not in _DIGITS for c in text):
        return None
    digits = text.lstrip("0")
    if len(digits) > 19:        # also keeps int() below its digit limit
        return None
    n = int(digits or "0")
    return n if n <= MAX_STEPS else None


def parse_probability(text):
    """A probability written as [digits][.]digits[(e|E)[+|-]digits] with
    a value from 0 to 1, or None. Checked by hand: importing re would cost
    more than a small model's whole run."""
    n = len(text)
    i = 0
    while i < n and text[i] in _DIGITS:
        i += 1
    if i < n and text[i] == ".":
        i += 1
        j = i
        while i < n and text[i] in _DIGITS:
            i += 1
        if i == j:
            return None
    elif i == 0:
        return None
    if i < n and text[i] in "eE":
        i += 1
        if i < n and text[i] in "+-":
            i += 1
        j = i
        while i < n and text[i] in _DIGITS:
            i += 1
        if i == j:
            return None
    if i != n:
        return None
    p = float(text)
    return p if 0 <= p <= 1 else None


def _words(text):
    """The text split at blanks (the rule tokeniser's blank characters)."""
    if not text.isascii():
        for c in _rules.BLANKS[1:]:
            text = text.replace(c, " ")
        return [w for w in text.split(" ") if w]
    return text.split()


def _setting(text, number, settings):
    """Reads one setting line (comment removed, leading blanks stripped,
    text[0] == '@') into settings; returns None or the line's error."""
    words = _words(text)
    word = words[0]
    rest = text[len(word):].strip(_rules.BLANKS)
    if word == "@steps":
        steps = parse_steps(rest)
        if steps is None:
            return ("@steps takes a whole number 0 or greater, not '%s'"
                    % rest)
        return _record(settings, word, number, steps)
    if word == "@scheme":
        if rest not in SCHEMES:
            return ("unknown update scheme '%s' (use sync, async or single)"
                    % rest)
        return _record(settings, word, number, rest)
    if word == "@model":
        if not rest:
            return "@model takes the name of a model file"
        return _record(settings, word, number, rest)
    if word == "@init-file":
        if not rest:
            return "@init-file takes the name of a file of start states"
        return _record(settings, word, number, rest, "init_file")
    if word == "@noise":
        args = words[1:]
        if len(args) not in (1, 2):
            return "@noise takes a probability, or a node and a probability"
        p = parse_probability(args[-1])
        if p is None:
            return ("noise must be a probability from 0 to 1, not '%s'"
                    % args[-1])
        if len(args) == 1:
            return _record(settings, word, number, p)
        node = args[0]
        if node in settings.node_noise:
            return ("second @noise setting for '%s' (the first is on line "
                    "%d)" % (node, settings.node_line[node]))
        settings.node_noise[node] = p
        settings.node_line[node] = number
        return None
    if word == "@fix":
        args = words[1:]
        if len(args) != 2 or args[1] not in ("0", "1"):
            return "@fix takes a node and 0 or 1, not '%s'" % rest
        node = args[0]
        if node in settings.fix:
            return ("second @fix setting for '%s' (the first is on line %d)"
                    % (node, settings.fix_line[node]))
        settings.fix[node] = args[1] == "1"
        settings.fix_line[node] = number
        return None
    return ("unknown setting '%s' (use @steps, @scheme, @noise, @fix, "
            "@init-file or @model)" % word)


def _record(settings, word, number, value, name=None):
    """Records a setting given once only (as the attribute name, else the
    word without '@'); returns None or the error."""
    if word in settings.line:
        return "second %s setting (the first is on line %d)" % (
            word, settings.line[word])
    settings.line[word] = number
    setattr(settings, name or word[1:], value)
    return None


def _initial_value(toks):
    """Whether a line's tokens read as an initial value (NAME = True,
    False or Random, nothing after), the one statement that a file with
    @model may hold."""
    return (len(toks) == 3 and _rules.is_name(toks[0])
            and toks[0] not in _rules.KEYWORDS and toks[1] == "="
            and toks[2] in ("True", "False", "Random"))


def parse(text):
    """Parses the text of a .bn file. Returns (model, settings, None) or
    (None, None, (line, message)); line 0 means no single line. A file
    with @model gives (None, settings, None): settings.model names the
    file with the nodes and rules, whose nodes the per-node rates are not
    yet checked against."""
    lines = text.split("\n")
    settings = Settings()
    errors = []
    blanks = _rules.BLANKS
    for number, line in enumerate(lines, 1):
        if "@" not in line:
            continue
        body = _rules.strip_comment(line).lstrip(blanks)
        if body[:1] != "@":
            continue
        lines[number - 1] = ""
        error = _setting(body, number, settings)
        if error is not None:
            errors.append((number, error))
    if settings.model is not None:
        # Settings and initial values only: the first line that holds
        # anything else is wrong.
        for number, line in enumerate(lines, 1):
            toks, error = _rules._tokens(_rules.strip_comment(line))
            if error is None and not toks:
                continue
            if error is None and _initial_value(toks):
                _, name, value, _, error = _rules._statement(toks)
                if error is None and name in settings.init_line:
                    error = ("second initial value for '%s' (the first is on"
                             " line %d)" % (name, settings.init_line[name]))
                if error is not None:
                    errors.append((number, error))
                else:
                    settings.init[name] = value
                    settings.init_line[name] = number
                continue
            errors.append((number, "a file that names its model with "
                           "@model holds only settings and initial values"))
            break
        if errors:
            return None, None, min(errors)
        return None, settings, None
    model, rule_errors = _rules.read(lines)
    errors.extend(rule_errors)
    for node in settings.node_noise:
        if node not in model.index:
            errors.append((settings.node_line[node], "noise names '%s', which "
                           "is not a node" % node))
    for node in settings.fix:
        if node not in model.index:
            errors.append((settings.fix_line[node], "@fix names '%s', which "
                           "is not a node" % node))
    model, error = _rules.result(model, errors)
    if error is not None:
        return None, None, error
    return model, settings, None
