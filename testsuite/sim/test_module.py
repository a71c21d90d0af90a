# Tests of `python -m boolsim [--steps N] [--scheme X] [--noise Q]
# [--init ...] [--fix ...] MODEL TRACE [SEED]`: the trace of a model file
# without a script, the options that override its settings, and the
# protocol of a model script: every failure is one line on standard error
# and status 1, with no trace left.
import os
import unittest

import support

MODEL = ("@steps 6\n@scheme async\n@noise A 0.3\n"
         "A = Random\nB = Random\nC = False\nA* = not C\nB* = A\nC* = B\n")
RULES = "A = Random\nB = Random\nC = False\nA* = not C\nB* = A\nC* = B\n"
BNET = "targets, factors\nA, !C\nB, A\nC, B\n"


def script_trace(d, seed, steps, scheme, noise):
    """The trace of RULES through a script and main(rules, ...)."""
    script = support.write_model(d, "boolsim.main(%r, %r, %r, %r)\n"
                                 % (RULES, steps, scheme, noise), "s.py")
    rc, _, err = support.run_script(script, "s.csv", str(seed), cwd=d)
    assert (rc, err) == (0, ""), err
    return support.read_text(os.path.join(d, "s.csv"))


class Module(unittest.TestCase):

    def test_runs_like_a_script(self):
        # options, equivalent main(RULES, steps, scheme, noise).
        cases = [
            ([], (6, "async", {"A": 0.3})),
            (["--steps", "3"], (3, "async", {"A": 0.3})),
            (["--scheme=single"], (6, "single", {"A": 0.3})),
            (["--noise", "0.5"], (6, "async", 0.5)),
            (["--steps=0", "--scheme", "sync", "--noise=0"],
             (0, "sync", 0.0)),
            (["--"], (6, "async", {"A": 0.3})),
        ]
        with support.Scratch() as d:
            support.write_file(d, "m.bn", MODEL)
            for options, expected in cases:
                for seed in ("1", "77"):
                    with self.subTest(options=options, seed=seed):
                        rc, out, err = support.run_module(
                            *(options + ["m.bn", "t.csv", seed]), cwd=d)
                        self.assertEqual((rc, out, err), (0, "", ""))
                        self.assertEqual(
                            support.read_text(os.path.join(d, "t.csv")),
                            script_trace(d, seed, *expected))

    def test_bnet_with_steps_from_the_command_line(self):
        with support.Scratch() as d:
            support.write_file(d, "m.bnet", BNET)
            rc, out, err = support.run_module("--steps", "20", "m.bnet",
                                              "t.csv", "5", cwd=d)
            self.assertEqual((rc, out, err), (0, "", ""))
            header, rows = support.read_trace(os.path.join(d, "t.csv"))
            self.assertEqual(header, ["time", "A", "B", "C"])
            self.assertEqual(len(rows), 21)
            for before, after in zip(rows, rows[1:]):
                self.assertEqual(after[1:], [1 - before[3], before[1],
                                             before[2]])

    def test_without_seed_runs_differ(self):
        with support.Scratch() as d:
            support.write_file(d, "m.bn", "".join(
                "N%d = Random\n" % i for i in range(40)) + "@steps 0\n")
            texts = []
            for name in ("a.csv", "b.csv"):
                rc, _, err = support.run_module("m.bn", name, cwd=d)
                self.assertEqual((rc, err), (0, ""))
                texts.append(support.read_text(os.path.join(d, name)))
            self.assertNotEqual(texts[0], texts[1])

    def test_failures(self):
        usage = ("usage: python -m boolsim [--steps N] [--scheme X] "
                 "[--noise Q] [--init NODE=VALUE,...] [--fix NODE=0|1,...] "
                 "[--init-file FILE] MODEL TRACE [SEED]")
        # arguments, error line, why.
        cases = [
            ([], usage, "no arguments"),
            (["m.bn"], usage, "no trace"),
            (["m.bn", "t.csv", "1", "2"], usage, "too many arguments"),
            (["--steps", "3"], usage, "options alone"),
            (["m.bn", "t.csv", "--steps", "3"], usage,
             "options after the model are arguments"),
            (["--seed", "1", "m.bn", "t.csv"], "boolsim: unknown option "
             "'--seed' (use --steps, --scheme, --noise, --init, --fix or "
             "--init-file)",
             "unknown option"),
            (["--steps"], "boolsim: --steps needs a value", "missing value"),
            (["--steps", "1", "--steps=2", "m.bn", "t.csv"],
             "boolsim: --steps given twice", "repeated option"),
            (["--steps", "-1", "m.bn", "t.csv"], "boolsim: --steps takes a "
             "whole number 0 or greater, not '-1'", "bad horizon"),
            (["--scheme", "", "m.bn", "t.csv"], "boolsim: unknown update "
             "scheme '' (use sync, async or single)", "empty scheme"),
            (["--noise=1.5", "m.bn", "t.csv"], "boolsim: noise must be a "
             "probability from 0 to 1, not '1.5'", "bad noise"),
            (["m.bn", "t.csv", "-1"], "boolsim: bad seed '-1': expected a "
             "decimal integer 0 or greater", "bad seed"),
            (["bad.bn", "t.csv"], "boolsim: bad.bn:2: second @steps setting "
             "(the first is on line 1)", "bad model file"),
            (["nodes.bn", "t.csv"], "boolsim: nodes.bn: the rules define no "
             "node", "line-less error"),
            (["m.bnet", "t.csv"], "boolsim: m.bnet: the model sets no "
             "horizon: add '@steps N'", "no horizon"),
            (["missing.bn", "t.csv"], "boolsim: missing.bn: cannot read the "
             "model: No such file or directory", "no such file"),
            (["m.bn", os.path.join("no", "t.csv")], "boolsim: cannot write "
             "trace 'no/t.csv': No such file or directory",
             "unwritable trace"),
        ]
        for args, message, why in cases:
            with self.subTest(why=why), support.Scratch() as d:
                support.write_file(d, "m.bn", MODEL)
                support.write_file(d, "m.bnet", BNET)
                support.write_file(d, "bad.bn", "@steps 1\n@steps 2\n")
                support.write_file(d, "nodes.bn", "@steps 1\n")
                rc, out, err = support.run_module(*args, cwd=d)
                self.assertEqual((rc, out, err), (1, "", message + "\n"))
                self.assertEqual(sorted(os.listdir(d)),
                                 ["bad.bn", "m.bn", "m.bnet", "nodes.bn"])


if __name__ == "__main__":
    unittest.main()
