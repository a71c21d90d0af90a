# Tests of the rule parser: accepted texts with the nodes, initial values
# and rule meanings they define, and rejected texts with the line and
# message of their first error.
import itertools
import unittest

import support  # noqa: F401  (puts boolsim on the path)
from boolsim import rules

T, F, R = True, False, None

# text, node names in column order, initial values, expected next value of
# each ruled node as a function of the current values (a dict), why.
GOOD = [
    ("A = True\nB = False\nC = Random\n", ["A", "B", "C"], [T, F, R], {},
     "the three initial values; no rule means no change"),
    ("A = True\nB = True\nC = True\nD = False\nD* = A or B and not C\n",
     ["A", "B", "C", "D"], [T, T, T, F],
     {"D": lambda v: v["A"] or (v["B"] and not v["C"])},
     "not binds tighter than and, and tighter than or"),
    ("A = True\nB = True\nC = True\nD = False\n"
     "D* = (A or B) and not (C or D)\n",
     ["A", "B", "C", "D"], [T, T, T, F],
     {"D": lambda v: (v["A"] or v["B"]) and not (v["C"] or v["D"])},
     "parentheses override precedence"),
    ("A = False\nA* = not not A\n", ["A"], [F], {"A": lambda v: v["A"]},
     "not may repeat"),
    ("A = False\nB = True\nA* = True\nB* = A and False\n", ["A", "B"], [F, T],
     {"A": lambda v: True, "B": lambda v: False},
     "True and False inside rules"),
    ("  # a comment line\r\nA = True # trailing comment\r\n\r\n"
     "\tB\t=\tFalse\r\nB* = A\r\n", ["A", "B"], [T, F],
     {"B": lambda v: v["A"]},
     "comments, blank lines, tabs and CR LF line ends"),
    ("B* = A\nB = False\nA = True\n", ["B", "A"], [F, T],
     {"B": lambda v: v["A"]},
     "a rule may come before the initial values; columns follow them"),
    ("p27 = True\n_x1 = False\n_x1* = p27\n", ["p27", "_x1"], [T, F],
     {"_x1": lambda v: v["p27"]}, "digits and underscores in names"),
    ("A=True\nB=False\nB*=not(A)and(B)\n", ["A", "B"], [T, F],
     {"B": lambda v: (not v["A"]) and v["B"]}, "no blanks needed"),
    ("android = True\nnotch = False\nnotch* = not android\n",
     ["android", "notch"], [T, F], {"notch": lambda v: not v["android"]},
     "names that begin with a keyword are names"),
    ("A = True\nA * = not A\n", ["A"], [T], {"A": lambda v: not v["A"]},
     "blank between the name and its star"),
    ("A = True\nA* = " + "(" * 99 + "not A" + ")" * 99 + "\n", ["A"], [T],
     {"A": lambda v: not v["A"]}, "nesting at the depth limit"),
]

# text, line, message, why.
BAD = [
    ("A = Maybe", 1,
     "expected True, False or Random after 'A =' but found 'Maybe'",
     "unknown initial value"),
    ("A = True\nB = ", 2,
     "expected True, False or Random after 'B =' but found the end of the "
     "line", "missing initial value"),
    ("A = True False", 1, "unexpected 'False' after the initial value",
     "two initial values on one line"),
    ("A True", 1, "expected '=' after 'A' but found 'True'", "missing '='"),
    ("A = True\nA*", 2, "expected '=' after 'A*' but found the end of the "
     "line", "rule without '='"),
    ("= True", 1, "expected a node name at the start of the line but found "
     "'='", "statement without a name"),
    ("A = True\nA* = A && A", 2, "unexpected character '&' (write and, or, "
     "not)", "C-style operators are not part of the language"),
    ("A = True\nA* = A and", 2, "expected a node name, True, False, 'not' "
     "or '(' but found the end of the line", "dangling operator"),
    ("A = True\nA* = (A", 2, "expected ')' but found the end of the line",
     "unclosed parenthesis"),
    ("A = True\nA* = A)", 2, "unexpected ')' after a complete expression",
     "unopened parenthesis"),
    ("A = True\nB = True\nA* = A B", 3, "unexpected 'B' after a complete "
     "expression", "two operands without an operator"),
    ("A = True\nA* = not", 2, "expected a node name, True, False, 'not' or "
     "'(' but found the end of the line", "not without operand"),
    ("A = True\nA* = Random", 2, "Random is an initial value, not part of "
     "a rule", "Random inside a rule"),
    ("and = True", 1, "'and' is a keyword, not a node name",
     "keyword as a node name"),
    ("True* = False", 1, "'True' is a keyword, not a node name",
     "rule for a constant"),
    ("time = True", 1, "'time' cannot be a node name: the trace's first "
     "column is time", "would clash with the trace's time column"),
    ("1A = True", 1, "unexpected character '1'", "name starting with a digit"),
    ("A = True\nB\u00e4 = False", 2, "unexpected character '\u00e4'",
     "names are ASCII, as in the trace header"),
    ("A\u00a0= True", 1, "unexpected character '\\xa0'",
     "a no-break space is not a blank"),
    ("A = True\nA = False", 2, "second initial value for 'A' (the first is "
     "on line 1)", "node given twice"),
    ("A = True\nA* = A\nA* = not A", 3, "second rule for 'A' (the first is "
     "on line 2)", "two rules for one node"),
    ("A = True\nB* = A", 2, "rule for 'B', which has no initial value",
     "every node needs an initial value"),
    ("A = True\nA* = A or Q", 2, "rule for 'A' reads 'Q', which has no "
     "initial value", "unknown node in a rule"),
    ("A = True\nA* = a", 2, "rule for 'A' reads 'a', which has no initial "
     "value", "names are case-sensitive"),
    ("A = True\nA* = Q\nB = Maybe", 2, "rule for 'A' reads 'Q', which has "
     "no initial value", "the earliest error wins over a later syntax error"),
    ("A = True\nA* = " + "(" * 101 + "A" + ")" * 101, 2,
     "expression nested deeper than 100 levels", "deep nesting is refused"),
    ("", 0, "the rules define no node", "empty text"),
    ("# nothing but a comment\n\n", 0, "the rules define no node",
     "comments only"),
]


class RuleParser(unittest.TestCase):

    def test_good_texts(self):
        for text, names, initial, expected, why in GOOD:
            with self.subTest(why=why):
                model, error = rules.parse(text)
                self.assertIsNone(error)
                self.assertEqual(model.names, names)
                self.assertEqual(model.initial, initial)
                functions = model.node_functions()
                ruled = {n for n, f in zip(names, functions) if f is not None}
                self.assertEqual(ruled, set(expected))
                # Every rule agrees with its meaning on every state.
                for values in itertools.product([False, True],
                                                repeat=len(names)):
                    v = dict(zip(names, values))
                    for name, meaning in expected.items():
                        f = functions[names.index(name)]
                        self.assertEqual(bool(f(list(values))),
                                         bool(meaning(v)), (name, v))

    def test_bad_texts(self):
        for text, line, message, why in BAD:
            with self.subTest(why=why):
                model, error = rules.parse(text)
                self.assertIsNone(model)
                self.assertEqual(error, (line, message))


if __name__ == "__main__":
    unittest.main()
