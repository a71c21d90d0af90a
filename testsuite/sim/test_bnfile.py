# Tests of the .bn model file beyond the table of good and bad texts shared
# with the C++ reader (testsuite/data/bn-cases.txt, run by
# test_bn_cases.py): how settings become a run's noise, the keyword
# overrides of main(file=...), and the contract that a .bn file gives, seed
# for seed, the very trace of the same rules and settings given to
# main(rules, steps, scheme, noise).
import os
import random
import unittest

import support
import boolsim
from boolsim import bnfile


class FlipRates(unittest.TestCase):

    def test_rates(self):
        nodes = "A = True\nB = True\nC = True\n"
        cases = [
            ("", [], "no noise"),
            ("@noise 0.1\n", [(0, 0.1), (1, 0.1), (2, 0.1)], "global rate"),
            ("@noise C 0.5\n@noise A 0.25\n", [(0, 0.25), (2, 0.5)],
             "per-node rates, in node order"),
            ("@noise B 0\n@noise 0.1\n", [(0, 0.1), (2, 0.1)],
             "a node's rate wins over the global one, in any order"),
            ("@noise 0.1\n@noise B 1\n", [(0, 0.1), (1, 1.0), (2, 0.1)],
             "the global rate first"),
        ]
        for settings, flips, why in cases:
            with self.subTest(why=why):
                model, s, error = bnfile.parse(nodes + settings)
                self.assertIsNone(error)
                self.assertEqual(s.flip_rates(model), flips)


def write_bn(folder, name, rules, steps, scheme, noise):
    """A .bn file of the rules with settings equal to main()'s arguments
    (noise: a number, or a dict of per-node rates)."""
    lines = [rules, "@steps %d" % steps, "@scheme %s" % scheme]
    if isinstance(noise, dict):
        lines += ["@noise %s %r" % (n, p) for n, p in noise.items()]
    else:
        lines.append("@noise %r" % noise)
    return support.write_file(folder, name, "\n".join(lines) + "\n")


def trace_of(folder, seed, *args, **kwargs):
    path = os.path.join(folder, "t.csv")
    status = boolsim.run([os.path.join(folder, "model.py"), path,
                          str(seed)], *args, **kwargs)
    assert status == (0, None), status
    with open(path, "rb") as f:
        return f.read()


def random_network(n, rng):
    lines = ["N%d = %s" % (i, rng.choice(["True", "False", "Random"]))
             for i in range(n)]
    for i in range(n):
        if rng.random() < 0.8:
            a, b, c = (rng.randrange(n) for _ in range(3))
            lines.append("N%d* = (N%d and not N%d) or (N%d %s N%d)"
                         % (i, a, b, c, rng.choice(["and", "or"]), i))
    return "\n".join(lines) + "\n"


class SameTraces(unittest.TestCase):
    NETWORKS = [
        support.read_text(os.path.join(support.EXAMPLES, "tiny.bn")),
        support.read_text(os.path.join(support.EXAMPLES, "cellcycle.bn")),
        random_network(12, random.Random(5)),
        "A = Random\n",   # single draws randbelow(1): still one draw
    ]

    def test_old_and_new_api_agree(self):
        # Every network, scheme and kind of noise, 40 seeds each; the
        # settings of the example files are replaced by main()'s.
        with support.Scratch() as d:
            for k, text in enumerate(self.NETWORKS):
                rules = "\n".join(line for line in text.split("\n")
                                  if not line.startswith("@"))
                model, _ = boolsim.parse(rules)
                first, last = model.names[0], model.names[-1]
                noises = [0.0, 0.1, {first: 0.3, last: 1.0},
                          dict({n: 0.05 for n in model.names}, **{first: 0})]
                for scheme in ("sync", "async", "single"):
                    for noise in noises:
                        write_bn(d, "m.bn", rules, 25, scheme, noise)
                        for seed in range(40):
                            with self.subTest(network=k, scheme=scheme,
                                              noise=noise, seed=seed):
                                old = trace_of(d, seed, rules, 25, scheme,
                                               noise)
                                new = trace_of(d, seed, file="m.bn")
                                self.assertEqual(old, new)

    def test_large_seeds(self):
        # Seeds of several 32-bit words.
        with support.Scratch() as d:
            rules = random_network(12, random.Random(8))
            write_bn(d, "m.bn", rules, 30, "async", 0.2)
            for seed in (2 ** 32 - 1, 2 ** 32, 2 ** 64 + 3, 10 ** 30):
                with self.subTest(seed=seed):
                    self.assertEqual(trace_of(d, seed, rules, 30, "async",
                                              0.2),
                                     trace_of(d, seed, file="m.bn"))


class Overrides(unittest.TestCase):
    FILE = ("@steps 4\n@scheme async\n@noise 0.5\n@noise B 0\n"
            "A = Random\nB = Random\nA* = not B\nB* = A\n")
    RULES = "A = Random\nB = Random\nA* = not B\nB* = A\n"

    def test_keywords_replace_settings(self):
        # Each override gives the trace of the rule text with the file's
        # other settings; noise replaces the per-node rate too.
        cases = [
            ({}, (4, "async", {"A": 0.5})),
            ({"steps": 9}, (9, "async", {"A": 0.5})),
            ({"scheme": "single"}, (4, "single", {"A": 0.5})),
            ({"noise": 0.25}, (4, "async", 0.25)),
            ({"noise": {"B": 0.75}}, (4, "async", {"B": 0.75})),
            ({"noise": 0}, (4, "async", 0)),
            ({"steps": 0, "scheme": "sync", "noise": 0.5},
             (0, "sync", 0.5)),
        ]
        with support.Scratch() as d:
            support.write_file(d, "m.bn", self.FILE)
            for overrides, (steps, scheme, noise) in cases:
                with self.subTest(overrides=overrides):
                    for seed in range(10):
                        self.assertEqual(
                            trace_of(d, seed, file="m.bn", **overrides),
                            trace_of(d, seed, self.RULES, steps, scheme,
                                     noise))

    def test_failures(self):
        # keywords to run(), file text or None (no file), error line.
        cases = [
            ({"steps": -1}, self.FILE,
             "model.py: steps must be a whole number 0 or greater, not -1"),
            ({"scheme": "random"}, self.FILE, "model.py: unknown update "
             "scheme 'random' (use sync, async or single)"),
            ({"noise": 2}, self.FILE, "model.py: noise for 'A' must be a "
             "probability from 0 to 1, not 2"),
            ({"noise": {"Q": 0.1}}, self.FILE,
             "model.py: noise names 'Q', which is not a node"),
            ({}, "A = True\n", "model.py: {path}: the model sets no horizon:"
             " add '@steps N'"),
            ({}, "A = True\nA* = Q\n", "model.py: {path}:2: rule for 'A' "
             "reads 'Q', which has no initial value"),
            ({}, None, "model.py: {path}: cannot read the model: No such "
             "file or directory"),
            ({"rules": "A = True\n"}, self.FILE,
             "model.py: give the rules or a file, not both"),
        ]
        with support.Scratch() as d:
            path = os.path.join(d, "m.bn")
            for kwargs, text, message in cases:
                with self.subTest(message=message):
                    if text is None:
                        os.remove(path)
                    else:
                        support.write_file(d, "m.bn", text)
                    out = os.path.join(d, "t.csv")
                    self.assertEqual(
                        boolsim.run([os.path.join(d, "model.py"), out, "1"],
                                    file="m.bn", **kwargs),
                        (1, message.format(path=path)))
                    self.assertFalse(os.path.exists(out))

    def test_horizon_from_keyword_only(self):
        with support.Scratch() as d:
            support.write_file(d, "m.bn", "A = True\n")
            self.assertEqual(trace_of(d, 1, file="m.bn", steps=2),
                             b"time,A\n0,1\n1,1\n2,1\n")


class ModelFile(unittest.TestCase):
    """A .bn file of settings that names its model with @model."""
    BNET = "targets, factors\nA, !B\nB, A\nC, C\n"
    # The same network and settings in one .bn file: a wrapper must run
    # exactly this.
    RULES = ("A = Random\nB = Random\nC = Random\n"
             "A* = not B\nB* = A\n")

    def test_runs_the_named_model_with_its_settings(self):
        # wrapper (in sub/), other files, the equivalent .bn text, why.
        own = ("@steps 3\n@scheme single\n@noise B 0.5\n" + self.RULES)
        cases = [
            ("@model m.bnet\n@steps 12\n@scheme async\n@noise 0.1\n",
             {"m.bnet": self.BNET},
             "@steps 12\n@scheme async\n@noise 0.1\n" + self.RULES,
             "a .bnet beside the wrapper; every setting from the wrapper"),
            ("@model ../nets/m.txt  # BoolNet's text\n@steps 5\n"
             "@noise C 1\n", {"../nets/m.txt": self.BNET},
             "@steps 5\n@noise C 1\n" + self.RULES,
             "BoolNet's text by its header, relative to the wrapper's folder"),
            ("@model m.bn\n@steps 9\n", {"m.bn": own},
             "@steps 9\n@scheme single\n@noise B 0.5\n" + self.RULES,
             "a .bn model keeps the settings the wrapper does not set"),
            ("@model m.bn\n@noise 0.25\n", {"m.bn": own},
             "@steps 3\n@scheme single\n@noise 0.25\n" + self.RULES,
             "the wrapper's noise replaces every rate of the model"),
            ("@model mid.bn\n@steps 7\n",
             {"mid.bn": "@model m.bn\n@steps 4\n@scheme async\n",
              "m.bn": own},
             "@steps 7\n@scheme async\n@noise B 0.5\n" + self.RULES,
             "a chain: each file's settings over those of the file it names"),
        ]
        with support.Scratch() as d:
            os.makedirs(os.path.join(d, "sub"))
            os.makedirs(os.path.join(d, "nets"))
            support.write_file(d, "same.bn", "")
            for wrapper, files, same, why in cases:
                with self.subTest(why=why):
                    for name, text in files.items():
                        support.write_file(os.path.join(d, "sub"), name, text)
                    support.write_file(d, "sub/run.bn", wrapper)
                    support.write_file(d, "same.bn", same)
                    for seed in range(5):
                        self.assertEqual(
                            trace_of(d, seed, file="sub/run.bn"),
                            trace_of(d, seed, file="same.bn"))

    def test_errors(self):
        # wrapper text, other files in the same folder, (line, message)
        # with {d} for the folder.
        cases = [
            ("@steps 2\n@model none.bnet\n", {},
             (2, "{d}/none.bnet: cannot read the model: No such file or "
              "directory"), "the named file is missing"),
            ("@model m.bnet\n", {"m.bnet": "A, !B\nA, B\n"},
             (1, "{d}/m.bnet:2: second rule for 'A' (the first is on line "
              "1)"), "an error in the named file: its path and line"),
            ("@model t.sbml\n", {"t.sbml": "<sbml/>\n"},
             (1, "{d}/t.sbml: " + NO_SBML % "{d}/t.sbml"),
             "SBML needs smc: convert it"),
            ("@model b.bn\n", {"b.bn": "@model c.bnet\n",
                                 "c.bnet": "A, !B\nA, B\n"},
             (1, "{d}/b.bn:1: {d}/c.bnet:2: second rule for 'A' (the first "
              "is on line 1)"), "an error at a chain's end: every file on "
              "the way"),
            ("@model l.bn\n", {"l.bn": "@model run.bn\n"},
             (1, "{d}/l.bn:1: @model names {d}/run.bn, which is the file "
              "{d}/run.bn that led here: a loop of @model files"),
             "a loop of two"),
            ("@steps 1\n@model run.bn\n", {},
             (2, "@model names {d}/run.bn, which is this file: a loop of "
              "@model files"), "a file naming itself"),
            ("@model m.bnet\n@noise Q 0.5\n@noise A 0.5\n@noise R 1\n",
             {"m.bnet": "A, !A\n"},
             (2, "noise names 'Q', which is not a node"),
             "a rate for no node of the named model, the earliest"),
            ("A* = A\n@model m.bnet\n", {"m.bnet": "A, !A\n"},
             (1, "a file that names its model with @model holds only "
              "settings and initial values"), "rules beside @model"),
        ]
        with support.Scratch() as d:
            for wrapper, files, (line, message), why in cases:
                with self.subTest(why=why):
                    for name, text in files.items():
                        support.write_file(d, name, text)
                    path = support.write_file(d, "run.bn", wrapper)
                    self.assertEqual(boolsim.load(path),
                                     (None, None, (line, message.format(d=d))))

    def test_horizon_and_overrides(self):
        # The named .bnet carries no horizon: the wrapper or an override
        # gives it; main()'s keywords override the wrapper's settings.
        with support.Scratch() as d:
            support.write_file(d, "m.bnet", self.BNET)
            support.write_file(d, "run.bn", "@model m.bnet\n@scheme async\n")
            support.write_file(d, "same.bn", self.RULES)
            out = os.path.join(d, "t.csv")
            self.assertEqual(
                boolsim.run([os.path.join(d, "model.py"), out, "1"],
                            file="run.bn"),
                (1, "model.py: %s: the model sets no horizon: add "
                 "'@steps N'" % os.path.join(d, "run.bn")))
            for seed in range(5):
                self.assertEqual(
                    trace_of(d, seed, file="run.bn", steps=7, noise=0.2),
                    trace_of(d, seed, file="same.bn", steps=7,
                             scheme="async", noise=0.2))


NO_SBML = ("boolsim cannot read SBML-qual (that needs libSBML): convert the "
           "model with 'smc convert %s MODEL.bn' and run the .bn file")


if __name__ == "__main__":
    unittest.main()
