# The Python reader against the shared table of model-reader cases
# (testsuite/data/bn-cases.txt), which the C++ reader runs too
# (testsuite/unit/engine/BnCasesTest.cpp).
#
#   test_bn_cases.py rules   every case without setting lines whose text
#                            is UTF-8, through boolsim.parse(text) (the
#                            check that a file is UTF-8 text belongs to
#                            reading the file)
#   test_bn_cases.py load    every case, through boolsim.load(path) on the
#                            case written to a file (a file with @model
#                            through bnfile.parse: load() would read the
#                            file it names); exits 77 (skipped) while
#                            boolsim has no load()
#
# load(path) returns (model, settings, None) or (None, None, (line,
# message)). The settings are read as attributes or keys steps (int or
# None), scheme (str or None), noise (float or None) and nodeNoise (dict
# from node name to float; node_noise is taken too).
import ast
import os
import sys
import tempfile
import unittest

import support  # noqa: F401  (puts boolsim on the path)
import boolsim
from boolsim import bnfile

TABLE = os.path.join(support.SOURCE, "testsuite", "data", "bn-cases.txt")
BLANKS = " \t\n\r\x0b\x0c\x1c\x1d\x1e\x1f"
SKIPPED = 77


def unescape(line):
    out = bytearray()
    i = 0
    raw = line.encode("utf-8")
    while i < len(raw):
        c = raw[i:i + 1]
        if c != b"\\":
            out += c
            i += 1
            continue
        e = raw[i + 1:i + 2]
        if e == b"\\":
            out += b"\\"
            i += 2
        elif e == b"t":
            out += b"\t"
            i += 2
        elif e == b"r":
            out += b"\r"
            i += 2
        elif e == b"x":
            out.append(int(raw[i + 2:i + 4], 16))
            i += 4
        else:
            raise ValueError("bad escape in %r" % line)
    return bytes(out)


def loadCases():
    """(why, text bytes, has settings, expected) per case; expected is
    ("ok", dump) or ("error", line, message)."""
    with open(TABLE, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines) and not lines[i].startswith("=== "):
        i += 1
    cases = []
    while i < len(lines):
        why = lines[i][4:]
        i += 1
        text = b""
        settings = False
        ended = False
        while not lines[i].startswith("--- "):
            assert not ended, "text after \\z in %r" % why
            line = lines[i]
            # \z at the end: the text ends without a newline.
            ended = line.endswith("\\z") and not line.endswith("\\\\z")
            raw = unescape(line[:-2] if ended else line)
            text += raw + (b"" if ended else b"\n")
            body = raw.split(b"#", 1)[0].decode("utf-8", "surrogateescape")
            if body.lstrip(BLANKS).startswith("@"):
                settings = True
            i += 1
        expect = lines[i][4:]
        i += 1
        if expect == "ok":
            dump = []
            while i < len(lines) and not lines[i].startswith("=== "):
                if lines[i]:
                    dump.append(lines[i])
                i += 1
            cases.append((why, text, settings, ("ok", dump)))
        else:
            kind, number = expect.split()
            assert kind == "error", expect
            message = lines[i]
            i += 1
            while i < len(lines) and not lines[i].startswith("=== "):
                assert not lines[i], "text after the message of %r" % why
                i += 1
            cases.append((why, text, settings, ("error", int(number), message)))
    return cases


def isText(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def exprDump(node, names):
    """The dump form of one compiled rule (a Python expression over
    s[index])."""
    if isinstance(node, ast.Expression):
        return exprDump(node.body, names)
    if isinstance(node, ast.BoolOp):
        op = "and" if isinstance(node.op, ast.And) else "or"
        return "%s(%s)" % (op, ",".join(exprDump(v, names) for v in node.values))
    if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.Not):
        return "not(%s)" % exprDump(node.operand, names)
    if isinstance(node, ast.Constant):
        return repr(node.value)
    if isinstance(node, ast.Subscript):
        return names[node.slice.value]
    raise ValueError("unexpected expression node %r" % node)


def modelDump(model):
    show = {True: "True", False: "False", None: "Random"}
    out = ["%s = %s" % (n, show[v]) for n, v in zip(model.names, model.initial)]
    for name, rule in zip(model.names, model.rules):
        if rule is not None:
            out.append("%s* = %s" % (name, exprDump(ast.parse(rule, mode="eval"),
                                                    model.names)))
    return out


def settingsDump(settings):
    if isinstance(settings, dict):
        get = settings.get
    else:
        def get(key):
            return getattr(settings, key, None)
    out = []
    if get("model") is not None:
        out.append("@model %s" % get("model"))
    if get("steps") is not None:
        out.append("@steps %d" % get("steps"))
    if get("scheme") is not None:
        out.append("@scheme %s" % get("scheme"))
    if get("noise") is not None:
        out.append("@noise %r" % float(get("noise")))
    nodeNoise = get("nodeNoise")
    if nodeNoise is None:
        nodeNoise = get("node_noise") or {}
    for name in sorted(nodeNoise):
        out.append("@noise %s %r" % (name, float(nodeNoise[name])))
    fix = get("fix") or {}
    for name in sorted(fix):
        out.append("@fix %s %d" % (name, 1 if fix[name] else 0))
    init_file = get("init_file")
    if init_file is None:
        init_file = get("initFile")
    if init_file is not None:
        out.append("@init-file %s" % init_file)
    init = get("init") or {}
    show = {True: "True", False: "False", None: "Random"}
    for name in sorted(init):
        out.append("%s = %s" % (name, show[init[name]]))
    return out


class BnCases(unittest.TestCase):
    mode = "rules"

    def testTable(self):
        cases = loadCases()
        self.assertGreaterEqual(len(cases), 100)
        ran = 0
        with tempfile.TemporaryDirectory() as tmp:
            for number, (why, text, settings, expected) in enumerate(cases):
                if self.mode == "rules" and (settings or not isText(text)):
                    continue
                with self.subTest(why=why):
                    if self.mode == "rules":
                        model, error = boolsim.parse(text.decode("utf-8"))
                        dump = None if model is None else modelDump(model)
                    else:
                        path = os.path.join(tmp, "case%d.bn" % number)
                        with open(path, "wb") as f:
                            f.write(text)
                        model, settings_, error = boolsim.load(path)
                        if isText(text):
                            parsed = bnfile.parse(text.decode("utf-8"))
                            if parsed[1] is not None and parsed[1].model:
                                model, settings_, error = parsed
                        dump = (None if settings_ is None else
                                ([] if model is None else modelDump(model))
                                + settingsDump(settings_))
                    if expected[0] == "ok":
                        self.assertIsNone(error)
                        self.assertEqual(dump, expected[1])
                    else:
                        self.assertIsNone(model)
                        self.assertEqual(error, (expected[1], expected[2]))
                    ran += 1
        self.assertGreaterEqual(ran, 50)


if __name__ == "__main__":
    mode = sys.argv[1] if len(sys.argv) > 1 else "rules"
    if mode not in ("rules", "load"):
        sys.exit("usage: test_bn_cases.py rules|load")
    if mode == "load" and not hasattr(boolsim, "load"):
        print("SKIPPED: boolsim has no load() yet")
        sys.exit(SKIPPED)
    BnCases.mode = mode
    unittest.main(argv=sys.argv[:1])
