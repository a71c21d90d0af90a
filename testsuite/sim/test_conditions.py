# Tests of boolsim's study conditions: init= and fix= of main(), --init and
# --fix of `python -m boolsim`, and a mutant settings file give the same
# traces; a fixed node stays at its value under noise; every
# refusal is one line and status 1. (The byte identity with smc is
# testsuite/unit/smc/ConditionCasesTest.cpp.)
import os
import unittest

import support

MODEL = ("@steps 12\n@scheme async\n@noise 0.2\n"
         "A = Random\nB = Random\nC = False\nA* = not C\nB* = A\nC* = B\n")


def module_trace(d, seed, *options):
    rc, out, err = support.run_module(*(list(options) + ["m.bn", "t.csv",
                                                         str(seed)]), cwd=d)
    assert (rc, out, err) == (0, "", ""), err
    return support.read_text(os.path.join(d, "t.csv"))


def script_trace(d, seed, arguments):
    script = support.write_model(d, "boolsim.main(file='m.bn', %s)\n"
                                 % arguments, "s.py")
    rc, _, err = support.run_script(script, "s.csv", str(seed), cwd=d)
    assert (rc, err) == (0, ""), err
    return support.read_text(os.path.join(d, "s.csv"))


class Conditions(unittest.TestCase):

    def test_three_routes_to_one_mutant(self):
        # The command line, main()'s keywords in both forms and a settings
        # file that names the model: one run for every seed.
        with support.Scratch() as d:
            support.write_file(d, "m.bn", MODEL)
            support.write_file(d, "mutant.bn",
                               "@model m.bn\nB = True\n@fix A 1\n")
            for seed in (1, 2, 30):
                with self.subTest(seed=seed):
                    line = module_trace(d, seed, "--fix", "A=1",
                                        "--init", "B=True")
                    self.assertEqual(line, script_trace(
                        d, seed, "init='B=1', fix='A=1'"))
                    self.assertEqual(line, script_trace(
                        d, seed, "init={'B': True}, fix={'A': 1}"))
                    rc, _, err = support.run_module("mutant.bn", "u.csv",
                                                    str(seed), cwd=d)
                    self.assertEqual((rc, err), (0, ""))
                    self.assertEqual(line, support.read_text(
                        os.path.join(d, "u.csv")))
                    _, rows = support.read_trace(os.path.join(d, "t.csv"))
                    self.assertEqual({r[1] for r in rows}, {1})
                    self.assertEqual(rows[0][2], 1)

    def test_a_fix_holds_under_noise(self):
        with support.Scratch() as d:
            support.write_file(d, "m.bn", MODEL)
            for scheme in ("sync", "async", "single"):
                with self.subTest(scheme=scheme):
                    module_trace(d, 4, "--scheme", scheme, "--noise", "0.5",
                                 "--fix", "C=0", "--init", "*=random")
                    _, rows = support.read_trace(os.path.join(d, "t.csv"))
                    self.assertEqual({r[3] for r in rows}, {0})
                    # Every other node flips: noise still reaches them.
                    self.assertGreater(len({r[1] for r in rows}), 1)

    def test_refusals(self):
        # options, error line, why.
        cases = [
            (["--fix", "a=0"], "boolsim: --fix names 'a', which is not a "
             "node of m.bn (did you mean 'A'?)", "unknown node, nearest"),
            (["--init", "A=2"], "boolsim: --init: 'A=2': an initial value is "
             "0, 1 or random (or False, True, Random)", "bad value"),
            (["--fix", "A=random"], "boolsim: --fix: 'A=random': a node is "
             "fixed at 0 or 1", "a fix is 0 or 1"),
            (["--fix", "A=0", "--fix", "A=1"], "boolsim: --fix gives 'A' two "
             "values, 0 and 1", "two values over two options"),
            (["--init", "*=0", "--init", "*=1"], "boolsim: --init gives '*' "
             "two values, 0 and 1", "'*' with two values"),
            (["--fix", "*=0"], "boolsim: --fix: '*=0': --fix names its nodes "
             "one by one", "no '*' in a fix"),
            (["--init", "A"], "boolsim: --init: expected NODE=VALUE but "
             "found 'A'", "no '='"),
        ]
        with support.Scratch() as d:
            support.write_file(d, "m.bn", MODEL)
            for options, line, why in cases:
                with self.subTest(why=why):
                    rc, out, err = support.run_module(
                        *(options + ["m.bn", "t.csv", "1"]), cwd=d)
                    self.assertEqual((rc, out, err), (1, "", line + "\n"))
                    self.assertFalse(os.path.exists(os.path.join(d,
                                                                 "t.csv")))

    def test_start_file_refusals(self):
        # file text, error line after "boolsim: s.csv", why: the lines of
        # smc's readStartFile (testsuite/unit/smc StartFile.Refusals).
        cases = [
            ("A,b\n1,0\n", ":1: 'b' in the header is not a node of the "
             "model (did you mean 'B'?)", "no such node, the nearest"),
            ("A,A\n1,0\n", ":1: 'A' is a column twice", "a column twice"),
            ("A,B\n1\n", ":2: expected 2 values, as in the header, but "
             "found 1", "a row too short"),
            ("A\nTrue\n", ":2: 'True': a start value is 0 or 1",
             "a value that is no 0 or 1"),
            ("A,weight\n1,1.\n", ":2: '1.': a weight is a number of at "
             "least 0", "no digits after the point"),
            ("A,weight\n1,1e999\n", ":2: '1e999': a weight is a number of "
             "at least 0", "an infinite weight"),
            ("A,weight\n1,0\n0,0.0\n", ":2: every weight is 0",
             "every weight 0"),
            ("A,B\n\n", ":2: the file holds no start state below its "
             "header", "no state"),
            ("", ": the file holds no header of node names", "empty"),
        ]
        with support.Scratch() as d:
            support.write_file(d, "m.bn", MODEL)
            for text, line, why in cases:
                with self.subTest(why=why):
                    support.write_file(d, "s.csv", text)
                    rc, out, err = support.run_module(
                        "--init-file", "s.csv", "m.bn", "t.csv", "1", cwd=d)
                    self.assertEqual((rc, out, err),
                                     (1, "", "boolsim: s.csv" + line + "\n"))

    def test_settings_file_names_no_node(self):
        with support.Scratch() as d:
            support.write_file(d, "m.bn", MODEL)
            support.write_file(d, "bad.bn", "@model m.bn\n@fix D 0\n")
            rc, _, err = support.run_module("bad.bn", "t.csv", "1", cwd=d)
            self.assertEqual((rc, err), (1, "boolsim: bad.bn:2: @fix names "
                                         "'D', which is not a node\n"))


if __name__ == "__main__":
    unittest.main()
