# Tests of the readers of BoolNet's text format and of .bnet files: the
# nodes, initial values and rule meanings of accepted files, the line and
# message of rejected ones, and how load() picks the reader of a file.
import itertools
import os
import unittest

import support
import boolsim
from boolsim import boolnet

T, F, R = True, False, None
HEADER = "targets, factors\n"
SBML = object()
NO_SBML = ("boolsim cannot read SBML-qual (that needs libSBML): convert the "
           "model with 'smc convert %s MODEL.bn' and run the .bn file")

# text, boolnet (True) or .bnet (False), node names, initial values,
# meaning of each ruled node's next value (a function of a dict), why.
GOOD = [
    (HEADER + "A, B & !C\nB, A | C\nC, !(A & B)\n", True, ["A", "B", "C"],
     [R, R, R], {"A": lambda v: v["B"] and not v["C"],
                 "B": lambda v: v["A"] or v["C"],
                 "C": lambda v: not (v["A"] and v["B"])},
     "the operators"),
    (HEADER + "A, B | C & !A\nB, B\nC, C\n", True, ["A", "B", "C"], [R] * 3,
     {"A": lambda v: v["B"] or (v["C"] and not v["A"]), "B": lambda v: v["B"],
      "C": lambda v: v["C"]}, "& binds tighter than |, ! tighter than &"),
    (HEADER + "A, (B | C) & !(A | !B)\nB, B\nC, C\n", True, ["A", "B", "C"],
     [R] * 3, {"A": lambda v: ((v["B"] or v["C"])
                               and not (v["A"] or not v["B"])),
               "B": lambda v: v["B"], "C": lambda v: v["C"]},
     "parentheses override precedence"),
    (HEADER + "A, 1\nB, 0\nC, !0 & (1)\nD, A & B\n", True,
     ["A", "B", "C", "D"], [T, F, T, R],
     {"A": lambda v: True, "B": lambda v: False, "C": lambda v: True,
      "D": lambda v: v["A"] and v["B"]},
     "BoolNet fixes a target whose factor reads no node"),
    (HEADER + "A, 1\nB, 0\nD, A & B\n", False, ["A", "B", "D"], [R, R, R],
     {"A": lambda v: True, "B": lambda v: False,
      "D": lambda v: v["A"] and v["B"]},
     ".bnet constants are rules, every node starts Random"),
    ("# a comment\n\n  TARGETS ,FUNCTIONS  # any case\n\nB, X & Y\n"
     "A,B # comment\n", True, ["B", "A", "X", "Y"], [R] * 4,
     {"B": lambda v: v["X"] and v["Y"], "A": lambda v: v["B"]},
     "header in any case; inputs after the targets in order of reading"),
    ("v1,    !v1\nv2,    1\nv3,    v2 & (!v1 | v3)\n", False,
     ["v1", "v2", "v3"], [R] * 3,
     {"v1": lambda v: not v["v1"], "v2": lambda v: True,
      "v3": lambda v: v["v2"] and (not v["v1"] or v["v3"])},
     ".bnet without a header, as pyboolnet writes it"),
    ("\n\ntargets, factors\n\nCD45,     CD45\nFyn,      TCRbind&CD45 | "
     "LCK&CD45\nTCRbind,  !cCbl&TCRlig\n", False,
     ["CD45", "Fyn", "TCRbind", "LCK", "cCbl", "TCRlig"], [R] * 6,
     {"CD45": lambda v: v["CD45"],
      "Fyn": lambda v: ((v["TCRbind"] and v["CD45"])
                        or (v["LCK"] and v["CD45"])),
      "TCRbind": lambda v: not v["cCbl"] and v["TCRlig"]},
     "blank lines before the header, no blanks around the operators"),
    (HEADER + "and, not & True\nnot, and\nTrue, 1\n", True,
     ["and", "not", "True"], [R, R, T],
     {"and": lambda v: v["not"] and v["True"], "not": lambda v: v["and"],
      "True": lambda v: True}, "the rule language's keywords are names here"),
    (HEADER + "A, !!A\n", True, ["A"], [R], {"A": lambda v: v["A"]},
     "double negation"),
    (HEADER + "A, " + "(" * 99 + "!A" + ")" * 99 + "\n", True, ["A"], [R],
     {"A": lambda v: not v["A"]}, "nesting at the depth limit"),
]

# text, boolnet, line, message, why.
BAD = [
    ("A, B\n", True, 1, "expected the header 'targets, factors'",
     "BoolNet's format needs its header"),
    ("targets, rules\nA, A\n", True, 1, "expected the header 'targets, "
     "factors' but found 'targets, rules'", "a wrong header"),
    ("targets, factors, probabilities\nA, A, 1\n", True, 1,
     "probabilistic networks (a third column 'probabilities') are not "
     "supported", "probabilistic header"),
    ("targets, factors, probabilities\nA, A, 1\n", False, 1,
     "probabilistic networks (a third column 'probabilities') are not "
     "supported", "probabilistic header in a .bnet file"),
    (HEADER + "A, A, 0.5\n", True, 2, "unexpected third column "
     "(probabilistic networks are not supported)", "a probability column"),
    (HEADER + "A, A\nA, !A\n", True, 3, "second rule for 'A' (the first is "
     "on line 2)", "a target twice (alternative functions)"),
    (HEADER + "A B\n", True, 2, "expected ',' after 'A' but found 'B'",
     "no comma"),
    (HEADER + "A\n", True, 2, "expected ',' after 'A' but found the end of "
     "the line", "a target alone"),
    (HEADER + "A,\n", True, 2, "expected a node name, 0, 1, '!' or '(' but "
     "found the end of the line", "no factor"),
    (HEADER + "1A, B\n", True, 2, "expected a target name at the start of "
     "the line but found '1A'", "name starting with a digit"),
    (HEADER + ", B\n", True, 2, "expected a target name at the start of "
     "the line but found ','", "no target"),
    (HEADER + "time, A\nA, A\n", True, 2, "'time' cannot be a node name: "
     "the trace's first column is time", "time as a target"),
    (HEADER + "A, time\n", False, 2, "'time' cannot be a node name: the "
     "trace's first column is time", "time as an input"),
    (HEADER + "A, B && C\n", True, 2, "expected a node name, 0, 1, '!' or "
     "'(' but found '&'", "doubled operator"),
    (HEADER + "A, B and C\n", True, 2, "unexpected 'and' after a complete "
     "expression", "words are names, not operators"),
    (HEADER + "A, (B | C\n", True, 2, "expected ')' but found the end of "
     "the line", "unclosed parenthesis"),
    (HEADER + "A, B)\n", True, 2, "unexpected ')' after a complete "
     "expression", "unopened parenthesis"),
    (HEADER + "A, 2\n", True, 2, "expected a node name, 0, 1, '!' or '(' but"
     " found '2'", "constants are 0 and 1"),
    (HEADER + "A, B ~ C\n", True, 2, "unexpected character '~' (write &, |,"
     " !)", "another tool's operator"),
    (HEADER + "A, A[-1]\n", True, 2, "unexpected character '[' (time delays "
     "are not supported)", "a time delay"),
    (HEADER + "A, maj(A, B, C)\n", True, 2, "BoolNet's operator 'maj' is not"
     " supported (write the function with &, |, !)", "an extended operator"),
    (HEADER + "A, SUMGT(A, B, 1)\n", False, 2, "BoolNet's operator 'SUMGT' is"
     " not supported (write the function with &, |, !)",
     "extended operators in any case"),
    (HEADER + "A\u00e4, B\n", True, 2, "unexpected character '\u00e4'",
     "names are ASCII"),
    (HEADER + "A, B\nC, D\nE, ?\n", True, 4, "unexpected character '?'",
     "the line of the error"),
    (HEADER + "A, B.C\n", True, 2, "expected a node name, 0, 1, '!' or "
     "'(' but found 'B.C'", "names are letters, digits and '_'"),
    (HEADER + "A, " + "(" * 101 + "A" + ")" * 101 + "\n", True, 2,
     "expression nested deeper than 100 levels", "deep nesting"),
    (HEADER + "# nothing\n", True, 0, "the file defines no node",
     "header only"),
    ("", False, 0, "the file defines no node", "empty .bnet file"),
]


class Readers(unittest.TestCase):

    def test_good_files(self):
        for text, is_boolnet, names, initial, expected, why in GOOD:
            with self.subTest(why=why):
                model, error = boolnet.parse(text, is_boolnet)
                self.assertIsNone(error)
                self.assertEqual(model.names, names)
                self.assertEqual(model.initial, initial)
                functions = model.node_functions()
                ruled = {n for n, f in zip(names, functions) if f is not None}
                self.assertEqual(ruled, set(expected))
                step = model.sync_step()
                for values in itertools.product([False, True],
                                                repeat=len(names)):
                    v = dict(zip(names, values))
                    after = dict(zip(names, step(values)))
                    for name in names:
                        meaning = expected.get(name, lambda v: v[name])
                        self.assertEqual(bool(after[name]), bool(meaning(v)),
                                         (name, v))

    def test_bad_files(self):
        for text, is_boolnet, line, message, why in BAD:
            with self.subTest(why=why):
                self.assertEqual(boolnet.parse(text, is_boolnet),
                                 (None, (line, message)))


class Load(unittest.TestCase):

    def test_reader_by_suffix_and_header(self):
        # file name, text, node names (or the error; SBML: the refusal of
        # SBML, which names the file), why.
        fixed = HEADER + "A, 1\nB, A\n"
        cases = [
            ("m.bnet", fixed, (["A", "B"], [R, R]), ".bnet by suffix"),
            ("m.txt", fixed, (["A", "B"], [T, R]),
             "a file that begins with the header is BoolNet's"),
            ("m", "# BoolNet\n\n" + fixed, (["A", "B"], [T, R]),
             "comments and blank lines before the header"),
            ("m.txt", "A = True\n@steps 3\n", (["A"], [T]),
             "anything else is a .bn file"),
            ("m.bn", fixed, (1, "unexpected character ','"),
             "a .bn file is one whatever it holds"),
            ("m.bnet", "A = True\n", (1, "unexpected character '='"),
             "a .bnet file is one whatever it holds"),
            ("m.txt", "A, B\n", (1, "unexpected character ','"),
             "no header: a .bn file"),
            ("m.sbml", "A = True\n", SBML,
             "SBML by suffix, whatever it holds: smc converts it"),
            ("m.xml", "<sbml/>\n", SBML, ".xml too"),
            ("m", "\n  <?xml version='1.0'?>\n<sbml/>\n", SBML,
             "a file whose first text is XML is SBML"),
        ]
        with support.Scratch() as d:
            for name, text, expected, why in cases:
                with self.subTest(why=why):
                    path = support.write_file(d, name, text)
                    model, settings, error = boolsim.load(path)
                    if expected is SBML:
                        expected = (0, NO_SBML % path)
                    if model is None:
                        self.assertEqual(error, expected)
                    else:
                        self.assertEqual((model.names, model.initial),
                                         expected)

    def test_no_settings(self):
        with support.Scratch() as d:
            path = support.write_file(d, "m.bnet", "A, !A\n")
            _, settings, _ = boolsim.load(path)
            self.assertEqual((settings.steps, settings.scheme,
                              settings.noise, settings.node_noise),
                             (None, None, None, {}))

    def test_file_errors(self):
        with support.Scratch() as d:
            bad = os.path.join(d, "bad.bn")
            with open(bad, "wb") as f:
                f.write(b"A = True\nB = \xff\n")
            cases = [
                (bad, (2, "the file is not UTF-8 text")),
                (os.path.join(d, "none.bn"), (0, "cannot read the model: "
                                              "No such file or directory")),
                (d, (0, "cannot read the model: Is a directory")),
            ]
            for path, error in cases:
                with self.subTest(path=path):
                    self.assertEqual(boolsim.load(path), (None, None, error))


if __name__ == "__main__":
    unittest.main()
