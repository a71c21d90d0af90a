# Tests of the shipped examples: every model runs from any working
# directory, every property is valid for bltlcheck, and the tiny model's
# properties have the probabilities its file states (0, 1 and 1/2), with
# the verdict of the half property fixed by each run's initial value.
# bltlcheck's path comes from the environment (BLTLCHECK).
import glob
import os
import subprocess
import unittest

import support

BLTLCHECK = os.environ.get("BLTLCHECK")
HELD, FAILED = 51, 52


def check(prop, trace):
    return subprocess.run([BLTLCHECK, os.path.join(support.EXAMPLES, prop),
                           trace], timeout=60).returncode


class Examples(unittest.TestCase):

    def test_models_run_anywhere(self):
        for script in sorted(glob.glob(os.path.join(support.EXAMPLES,
                                                    "*.py"))):
            with self.subTest(model=os.path.basename(script)), \
                    support.Scratch() as d:
                rc, out, err = support.run_script(script, "t.csv", "1", cwd=d)
                self.assertEqual((rc, out, err), (0, "", ""))
                header, rows = support.read_trace(os.path.join(d, "t.csv"))
                self.assertEqual(header[0], "time")
                self.assertEqual([r[0] for r in rows], list(range(len(rows))))

    def test_script_and_module_run_alike(self):
        # Each model is written once: its script and `python -m boolsim`
        # on its .bn file write the same trace for a seed.
        for bn in sorted(glob.glob(os.path.join(support.EXAMPLES, "*.bn"))):
            script = bn[:-3] + ".py"
            with self.subTest(model=os.path.basename(bn)), \
                    support.Scratch() as d:
                for seed in ("1", "2", "3"):
                    rc, _, err = support.run_script(script, "a.csv", seed,
                                                    cwd=d)
                    self.assertEqual((rc, err), (0, ""))
                    rc, _, err = support.run_module(bn, "b.csv", seed, cwd=d)
                    self.assertEqual((rc, err), (0, ""))
                    self.assertEqual(
                        support.read_text(os.path.join(d, "a.csv")),
                        support.read_text(os.path.join(d, "b.csv")))

    def test_properties_parse(self):
        for prop in sorted(glob.glob(os.path.join(support.EXAMPLES,
                                                  "*.bltl"))):
            with self.subTest(prop=os.path.basename(prop)):
                p = subprocess.run([BLTLCHECK, prop], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, timeout=60)
                self.assertEqual((p.returncode, p.stderr), (0, b""))

    def test_tiny_probabilities(self):
        # 200 seeded runs: the property of probability 1 holds on each,
        # that of probability 0 on none, and the half property exactly on
        # those where A starts on; those are 100 +- 43 (6 standard
        # deviations), so the count checks the Random draw is fair.
        script = os.path.join(support.EXAMPLES, "tiny.py")
        halves = 0
        with support.Scratch() as d:
            trace = os.path.join(d, "t.csv")
            for seed in range(1, 201):
                rc, _, err = support.run_script(script, trace, str(seed))
                self.assertEqual((rc, err), (0, ""))
                _, rows = support.read_trace(trace)
                starts_on = rows[0][1] == 1
                self.assertEqual(check("tiny-one.bltl", trace), HELD)
                self.assertEqual(check("tiny-zero.bltl", trace), FAILED)
                self.assertEqual(check("tiny-half.bltl", trace),
                                 HELD if starts_on else FAILED)
                halves += starts_on
        self.assertLess(abs(halves - 100), 43)

    def test_quiescence_always_holds(self):
        # Without CycD the quiescent state is stable, so the property holds
        # on every run, whether or not CycD was drawn.
        script = os.path.join(support.EXAMPLES, "cellcycle.py")
        with support.Scratch() as d:
            trace = os.path.join(d, "t.csv")
            for seed in range(1, 41):
                rc, _, err = support.run_script(script, trace, str(seed))
                self.assertEqual((rc, err), (0, ""))
                self.assertEqual(check("cellcycle-quiescence.bltl", trace),
                                 HELD)


if __name__ == "__main__":
    if not BLTLCHECK:
        raise SystemExit("set BLTLCHECK to the bltlcheck program")
    unittest.main()
