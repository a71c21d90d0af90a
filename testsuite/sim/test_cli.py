# Tests of a model script's command line, run as the driver runs it:
# `python model.py <trace> [seed]` writes the trace and exits 0; every
# failure is exactly one line on standard error and exit status 1, and
# leaves no trace behind.
import os
import unittest

import support

GOOD = 'boolsim.main("A = True\\nB = False\\nB* = A\\n", steps=2)\n'
RANDOM40 = ('boolsim.main("".join("N%d = Random\\n" % i for i in range(40)),'
            ' steps=3, scheme="async", noise=0.2)\n')


# model body, arguments after the script, expected standard error, why.
FAILURES = [
    ('boolsim.main("A = True\\nA* = Q\\n", steps=2)\n', ["t.csv"],
     "model.py: rules line 2: rule for 'A' reads 'Q', which has no initial "
     "value", "bad rules name the line"),
    ('boolsim.main("# none\\n", steps=2)\n', ["t.csv"],
     "model.py: rules: the rules define no node", "error of no single line"),
    (GOOD, [os.path.join("missing", "t.csv")],
     "model.py: cannot write trace 'missing/t.csv': No such file or "
     "directory", "unwritable trace"),
    (GOOD, [], "usage: model.py <trace> [seed]", "no trace name"),
    (GOOD, ["t.csv", "1", "2"], "usage: model.py <trace> [seed]",
     "too many arguments"),
    (GOOD, ["t.csv", "abc"], "model.py: bad seed 'abc': expected a decimal "
     "integer 0 or greater", "seed not a number"),
    (GOOD, ["t.csv", "-1"], "model.py: bad seed '-1': expected a decimal "
     "integer 0 or greater", "negative seed"),
    (GOOD, ["t.csv", "1.5"], "model.py: bad seed '1.5': expected a decimal "
     "integer 0 or greater", "fractional seed"),
    (GOOD, ["t.csv", ""], "model.py: bad seed '': expected a decimal "
     "integer 0 or greater", "empty seed"),
    (GOOD, ["t.csv", "\u0663"], "model.py: bad seed '\u0663': expected a "
     "decimal integer 0 or greater", "a non-ASCII digit is no decimal"),
    ('boolsim.main("A = True\\n", steps=-1)\n', ["t.csv"],
     "model.py: steps must be a whole number 0 or greater, not -1",
     "negative horizon"),
    ('boolsim.main("A = True\\n", steps=2.5)\n', ["t.csv"],
     "model.py: steps must be a whole number 0 or greater, not 2.5",
     "fractional horizon"),
    ('boolsim.main("A = True\\n", steps=2, scheme="random")\n', ["t.csv"],
     "model.py: unknown update scheme 'random' (use sync, async or single)",
     "unknown scheme"),
    ('boolsim.main("A = True\\n", steps=2, noise=1.5)\n', ["t.csv"],
     "model.py: noise for 'A' must be a probability from 0 to 1, not 1.5",
     "noise above 1"),
    ('boolsim.main("A = True\\n", steps=2, noise="0.1")\n', ["t.csv"],
     "model.py: noise for 'A' must be a probability from 0 to 1, not '0.1'",
     "noise given as text"),
    ('boolsim.main("A = True\\n", steps=2, noise={"Q": 0.1})\n', ["t.csv"],
     "model.py: noise names 'Q', which is not a node", "noise for no node"),
    ('boolsim.main(None, steps=2)\n', ["t.csv"],
     "model.py: the rules must be a string", "rules of the wrong type"),
]


class CommandLine(unittest.TestCase):

    def test_good_run(self):
        with support.Scratch() as d:
            script = support.write_model(d, GOOD)
            rc, out, err = support.run_script(script, "t.csv", cwd=d)
            self.assertEqual((rc, out, err), (0, "", ""))
            with open(os.path.join(d, "t.csv")) as f:
                self.assertEqual(f.read(), "time,A,B\n0,1,0\n1,1,1\n2,1,1\n")

    def test_failures(self):
        for body, args, message, why in FAILURES:
            with self.subTest(why=why), support.Scratch() as d:
                script = support.write_model(d, body)
                rc, out, err = support.run_script(script, *args, cwd=d)
                self.assertEqual((rc, out, err), (1, "", message + "\n"))
                self.assertEqual(os.listdir(d), ["model.py"])

    def test_trace_relative_to_working_directory(self):
        with support.Scratch() as d:
            script = support.write_model(d, GOOD)
            os.mkdir(os.path.join(d, "work"))
            rc, _, _ = support.run_script(script, "t.csv",
                                          cwd=os.path.join(d, "work"))
            self.assertEqual(rc, 0)
            self.assertTrue(os.path.isfile(os.path.join(d, "work", "t.csv")))

    def runs(self, d, *seeds):
        script = support.write_model(d, RANDOM40)
        texts = []
        for i, seed in enumerate(seeds):
            name = "t%d.csv" % i
            args = [name] if seed is None else [name, seed]
            rc, _, err = support.run_script(script, *args, cwd=d)
            self.assertEqual((rc, err), (0, ""))
            with open(os.path.join(d, name)) as f:
                texts.append(f.read())
        return texts

    def test_seed_reproduces_run(self):
        # 40 Random initial values: two different runs agree with
        # probability 2^-40 at most.
        with support.Scratch() as d:
            a, b, c, big, zero = self.runs(d, "42", "42", "43", "4294967296",
                                           "0")
            self.assertEqual(a, b)
            self.assertNotEqual(a, c)
            self.assertNotEqual(a, big)
            self.assertNotEqual(a, zero)

    def test_no_seed_fresh_runs(self):
        with support.Scratch() as d:
            a, b = self.runs(d, None, None)
            self.assertNotEqual(a, b)


class ModelFile(unittest.TestCase):
    """Scripts of one line, boolsim.main(file=...): the file is found
    beside the script's real path, whatever the working directory."""
    BN = "@steps 2\nA = True\nB = False\nB* = A\n"
    TRACE = "time,A,B\n0,1,0\n1,1,1\n2,1,1\n"

    def test_file_beside_the_script(self):
        # script body, where the script is run from, why.
        cases = [
            ('boolsim.main(file="m.bn")\n', "work", "relative file name"),
            ('boolsim.main(file=%r)\n', "work", "absolute file name"),
            ('boolsim.main(file="sub/m2.bn")\n', "work", "file in a folder"),
            ('boolsim.main()\n', "work", "model.bn by default"),
        ]
        for body, cwd, why in cases:
            with self.subTest(why=why), support.Scratch() as d:
                for name in ("m.bn", "model.bn", os.path.join("sub",
                                                              "m2.bn")):
                    os.makedirs(os.path.dirname(os.path.join(d, name)),
                                exist_ok=True)
                    support.write_file(d, name, self.BN)
                if "%r" in body:
                    body = body % os.path.join(d, "m.bn")
                script = support.write_model(d, body)
                os.mkdir(os.path.join(d, cwd))
                rc, out, err = support.run_script(script, "t.csv",
                                                  cwd=os.path.join(d, cwd))
                self.assertEqual((rc, out, err), (0, "", ""))
                self.assertEqual(
                    support.read_text(os.path.join(d, cwd, "t.csv")),
                    self.TRACE)

    def test_symbolic_link_to_the_script(self):
        # The link's folder holds no model: the script's real folder does.
        with support.Scratch() as d, support.Scratch() as other:
            support.write_file(d, "m.bn", self.BN)
            script = support.write_model(d, 'boolsim.main(file="m.bn")\n')
            link = os.path.join(other, "link.py")
            os.symlink(script, link)
            rc, out, err = support.run_script(link, "t.csv", cwd=other)
            self.assertEqual((rc, out, err), (0, "", ""))
            self.assertEqual(support.read_text(os.path.join(other, "t.csv")),
                             self.TRACE)

    def test_failures(self):
        # model file text, script body, error line ({d}: the folder), why.
        cases = [
            ("@steps 2\n@scheme fast\nA = True\n",
             'boolsim.main(file="m.bn")\n', "model.py: {d}/m.bn:2: unknown "
             "update scheme 'fast' (use sync, async or single)",
             "error with its line"),
            ("A = True\n", 'boolsim.main(file="m.bn")\n',
             "model.py: {d}/m.bn: the model sets no horizon: add '@steps N'",
             "no horizon"),
            (None, 'boolsim.main(file="m.bn")\n', "model.py: {d}/m.bn: "
             "cannot read the model: No such file or directory",
             "no model file"),
            ("A = True\n", 'boolsim.main(file="m.bn", steps=-2)\n',
             "model.py: steps must be a whole number 0 or greater, not -2",
             "bad override"),
            ("A = True\n", 'boolsim.main(file=3)\n',
             "model.py: the file must be a path, not 3", "file not a path"),
        ]
        for text, body, message, why in cases:
            with self.subTest(why=why), support.Scratch() as d:
                d = os.path.realpath(d)
                names = ["model.py"]
                if text is not None:
                    support.write_file(d, "m.bn", text)
                    names.append("m.bn")
                script = support.write_model(d, body)
                rc, out, err = support.run_script(script, "t.csv", "1",
                                                  cwd=d)
                self.assertEqual((rc, out, err),
                                 (1, "", message.format(d=d) + "\n"))
                self.assertEqual(sorted(os.listdir(d)), sorted(names))


if __name__ == "__main__":
    unittest.main()
