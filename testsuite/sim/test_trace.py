# Tests of the CSV trace writer: the exact text bltlcheck reads, and the
# reason reported for a file that cannot be written.
import os
import unittest

import support
from boolsim import trace


class Render(unittest.TestCase):

    def test_text(self):
        cases = [
            (["A", "B"], [(True, False), (False, False), (True, True)],
             "time,A,B\n0,1,0\n1,0,0\n2,1,1\n", "header, 0/1 values, steps"),
            (["p27"], [(False,)], "time,p27\n0,0\n", "horizon 0: one row"),
        ]
        for names, states, text, why in cases:
            with self.subTest(why=why):
                self.assertEqual(trace.render(names, states), text)

    def test_step_numbers_past_nine(self):
        text = trace.render(["A"], [(False,)] * 12)
        self.assertEqual(text.split("\n")[-2], "11,0")


class Write(unittest.TestCase):

    def test_writes_and_replaces(self):
        with support.Scratch() as d:
            path = os.path.join(d, "t.csv")
            with open(path, "w") as f:
                f.write("old content that is longer than the new one\n")
            self.assertIsNone(trace.write(path, "time,A\n0,1\n"))
            with open(path) as f:
                self.assertEqual(f.read(), "time,A\n0,1\n")

    def test_unwritable(self):
        with support.Scratch() as d:
            cases = [
                (os.path.join(d, "missing", "t.csv"),
                 "No such file or directory"),
                (d, "Is a directory"),
                ("/dev/full", "No space left on device"),  # a full disk
            ]
            for path, reason in cases:
                with self.subTest(path=path):
                    self.assertEqual(trace.write(path, "time,A\n0,1\n"),
                                     reason)


if __name__ == "__main__":
    unittest.main()
