# Study conditions: initial values and fixed nodes (knock-outs and
# over-expressions) put on a parsed model, as smc's loadRun puts them
# (src/study/Model.cpp), lowest first: the model's own initial values and
# @fix lines, those of a settings file that names the model (@model), then
# the init= and fix= arguments (or the command line's --init and --fix),
# where "*" (0, 1 or random) gives every node its start before the nodes
# named. A fixed node starts at its value, its rule is that constant and
# noise never flips it; it still makes the random draws it made before (its
# Random initial value's bit, its noise draw each step), which are ignored,
# so that a mutant shares its random numbers with the wild type.

import math

_INIT = {"0": False, "1": True, "False": False, "True": True,
         "random": None, "Random": None}
_FIX = {"0": False, "1": True}


def parse(text, fix):
    """One "NODE=VALUE,..." text as (pairs, None), each pair (node, value)
    with value True, False or None (random); or (None, message)."""
    pairs = []
    for item in text.split(","):
        node, eq, value = item.partition("=")
        if not eq or not node:
            return None, "expected NODE=VALUE but found '%s'" % item
        table = _FIX if fix else _INIT
        if value not in table:
            if fix:
                return None, "'%s': a node is fixed at 0 or 1" % item
            return None, ("'%s': an initial value is 0, 1 or random (or "
                          "False, True, Random)" % item)
        v = table[value]
        if node == "*" and fix:
            return None, "'%s': --fix names its nodes one by one" % item
        pairs.append((node, v))
    return pairs, None


def _pairs(arg, fix):
    """The pairs of a keyword argument: a text as for parse(), a list of
    such texts, or a dict from node names to 0, 1, True, False or (for an
    initial value) "random" or None."""
    if isinstance(arg, str):
        return parse(arg, fix)
    if isinstance(arg, (list, tuple)):
        pairs = []
        for text in arg:
            if not isinstance(text, str):
                return None, "expected NODE=VALUE texts, not %r" % (text,)
            more, error = parse(text, fix)
            if error is not None:
                return None, error
            pairs.extend(more)
        return pairs, None
    if isinstance(arg, dict):
        pairs = []
        for node, value in arg.items():
            text = {True: "1", False: "0", None: "random"}.get(value, value)
            if not isinstance(node, str) or not isinstance(text, str):
                return None, "bad condition %r: %r" % (node, value)
            more, error = parse("%s=%s" % (node, text), fix)
            if error is not None:
                return None, error
            pairs.extend(more)
        return pairs, None
    return None, "expected NODE=VALUE texts or a dict, not %r" % (arg,)


def nearest(name, names):
    """The name of names that equals name but for the case of ASCII
    letters, else the first at the smallest edit distance (Levenshtein) if
    that is at most a third of name's length (at least 1, at most 3);
    None when none is that close. smc's nearestName is the same."""
    for n in names:
        if n.lower() == name.lower():
            return n
    cutoff = min(max(len(name) // 3, 1), 3)
    best, best_distance = None, cutoff + 1
    for n in names:
        if abs(len(n) - len(name)) > cutoff:
            continue
        previous = list(range(len(n) + 1))
        for i, a in enumerate(name, 1):
            current = [i]
            for j, b in enumerate(n, 1):
                current.append(min(previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (a != b)))
            previous = current
        if previous[-1] < best_distance:
            best, best_distance = n, previous[-1]
    return best


def _collect(option, arg, model, path):
    """The argument's pairs as a dict, each node once: (dict, None) or
    (None, message)."""
    out = {}
    if arg is None:
        return out, None
    pairs, error = _pairs(arg, option == "--fix")
    if error is not None:
        return None, "%s: %s" % (option, error)
    show = {True: "1", False: "0", None: "random"}
    for node, value in pairs:
        if node != "*" and node not in model.index:
            message = "%s names '%s', which is not a node of %s" % (
                option, node, path)
            near = nearest(node, model.names)
            if near is not None:
                message += " (did you mean '%s'?)" % near
            return None, message
        if node in out and out[node] != value:
            return None, "%s gives '%s' two values, %s and %s" % (
                option, node, show[out[node]], show[value])
        out[node] = value
    return out, None


def _weight(text):
    """A weight written as [digits][.]digits[(e|E)[+|-]digits], finite, or
    None. Checked by hand, as bnfile's numbers are: importing re would cost
    more than a small model's whole run."""
    digits = "0123456789"
    i, n = 0, len(text)
    while i < n and text[i] in digits:
        i += 1
    whole = i
    if i < n and text[i] == ".":
        i += 1
        start = i
        while i < n and text[i] in digits:
            i += 1
        if i == start:
            return None
    elif whole == 0:
        return None
    if i < n and text[i] in "eE":
        i += 1
        if i < n and text[i] in "+-":
            i += 1
        start = i
        while i < n and text[i] in digits:
            i += 1
        if i == start:
            return None
    if i != n:
        return None
    w = float(text)
    return None if math.isinf(w) else w


def read_starts(path, model):
    """A file of start states, as smc's readStartFile reads it: CSV, a
    header of node names and optionally a column 'weight', then one row of
    0/1 values a state (blank lines skipped). Returns ((nodes, rows,
    weights), None), nodes the column's node indices, or (None, message)."""
    try:
        with open(path, "rb") as f:
            data = f.read(2**30 + 1)
    except OSError as e:
        return None, "%s: cannot read the start states: %s" % (
            path, e.strerror or str(e))
    if len(data) > 2**30:
        return None, ("%s: cannot read the start states: larger than 1 "
                      "GiB" % path)
    text = data.decode("utf-8", "surrogateescape")

    def at(line, message):
        return None, "%s:%d: %s" % (path, line, message)
    nodes, rows, weights, lines = [], [], [], []
    weight_column, width, number = None, 0, 0
    lines_of = text.split("\n")
    if lines_of[-1] == "":
        lines_of.pop()  # no line after the last newline, as smc counts
    for number, line in enumerate(lines_of, 1):
        if not line.strip(" \t\r"):
            continue
        cells = [c.strip(" \t\r") for c in line.split(",")]
        if width == 0:
            width = len(cells)
            for c, name in enumerate(cells):
                if name == "weight":
                    if weight_column is not None:
                        return at(number, "a second 'weight' column")
                    weight_column = c
                    continue
                if name not in model.index:
                    message = ("'%s' in the header is not a node of the "
                               "model" % name)
                    near = nearest(name, model.names)
                    if near is not None:
                        message += " (did you mean '%s'?)" % near
                    return at(number, message)
                if model.index[name] in nodes:
                    return at(number, "'%s' is a column twice" % name)
                nodes.append(model.index[name])
            if not nodes:
                return at(number, "the header names no node")
            continue
        if len(cells) != width:
            return at(number, "expected %d values, as in the header, but "
                      "found %d" % (width, len(cells)))
        values, weight = [], 1.0
        for c, cell in enumerate(cells):
            if c == weight_column:
                weight = _weight(cell)
                if weight is None:
                    return at(number, "'%s': a weight is a number of at "
                              "least 0" % cell)
            elif cell in ("0", "1"):
                values.append(cell == "1")
            else:
                return at(number, "'%s': a start value is 0 or 1" % cell)
        rows.append(values)
        weights.append(weight)
        lines.append(number)
    if width == 0:
        return None, "%s: the file holds no header of node names" % path
    if not rows:
        return at(number, "the file holds no start state below its header")
    total = 0.0
    for w in weights:
        total += w
    if not total > 0 or math.isinf(total):
        return at(lines[0], "the weights add up to more than a double holds"
                  if total > 0 else "every weight is 0")
    return (nodes, rows, weights), None


def start_row(table, u):
    """The row of the table (nodes, rows, sums, last) that a draw u of
    random() chooses: the first whose running sum of weights exceeds u
    times the total, else the last of a weight above 0."""
    sums, last = table[2], table[3]
    target = u * sums[-1]
    for k, s in enumerate(sums):
        if s > target:
            return k
    return last


def apply(model, settings, init, fix, path, init_file=None):
    """Puts the conditions on model (changed in place): the settings' own
    (settings.init, settings.fix; settings may be None), then the
    arguments: init's "*", the file of start states init_file, init's
    named nodes and fix. A file of two or more states becomes
    model.starts, (nodes, rows, running sums, last row of a weight above
    0), which schemes.initial_state draws from. Returns (fixed, None),
    fixed a dict from the index of every fixed node to its value, or
    (None, message)."""
    starts, error = _collect("--init", init, model, path)
    if error is not None:
        return None, error
    fixes, error = _collect("--fix", fix, model, path)
    if error is not None:
        return None, error
    own_init = dict(settings.init) if settings is not None else {}
    own_fix = dict(settings.fix) if settings is not None else {}
    # The argument's file, else the settings' (which "*" replaces).
    if init_file is None and "*" not in starts and settings is not None:
        init_file = getattr(settings, "init_path", None)
    if "*" in starts:
        every = starts.pop("*")
        own_init = {}
        model.initial = [every] * len(model.names)
    model.starts = None
    if init_file is not None:
        table, error = read_starts(init_file, model)
        if error is not None:
            return None, error
        nodes, rows, weights = table
        if len(rows) == 1:
            for c, i in enumerate(nodes):
                own_init[model.names[i]] = rows[0][c]
        else:
            # The nodes that init names leave the table; the others start
            # at the row drawn and draw no bit of their own.
            kept = []
            for c, i in enumerate(nodes):
                name = model.names[i]
                if name in starts:
                    continue
                own_init.pop(name, None)
                model.initial[i] = False
                kept.append(c)
            sums, total, last = [], 0.0, 0
            for k, w in enumerate(weights):
                total += w
                sums.append(total)
                if w > 0:
                    last = k
            if kept:
                model.starts = ([nodes[c] for c in kept],
                                [[row[c] for c in kept] for row in rows],
                                sums, last)
    own_init.update(starts)
    own_fix.update(fixes)
    for name, value in own_init.items():
        model.initial[model.index[name]] = value
    fixed = {}
    for name, value in own_fix.items():
        i = model.index[name]
        model.rules[i] = "True" if value else "False"
        fixed[i] = value
    return fixed, None
