# Tests of the CSV trace writer: the exact text bltlcheck reads, the
# reason reported for a file that cannot be written, and the replacement
# of a trace: a regular file (or a new one) through a new file renamed
# over it, so a write that fails part-way leaves the old trace whole;
# anything else (a symbolic link, a FIFO, a device) written through as it
# is.
import errno
import os
import stat
import threading
import unittest
from unittest import mock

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


def failing_write(after):
    """A stand-in for os.write that writes at most `after` bytes in all,
    in pieces of 3, then fails as a full disk does."""
    real = os.write
    left = [after]

    def write(fd, data):
        if left[0] <= 0:
            raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
        n = real(fd, data[:min(3, left[0])])
        left[0] -= n
        return n
    return write


class Replace(unittest.TestCase):
    TEXT = "time,A,B\n" + "".join("%d,1,0\n" % t for t in range(50))

    def test_failed_write_keeps_old_trace(self):
        # The write fails after 0, some and all but one of the bytes: the
        # old trace stays whole (or, when there was none, none appears),
        # and no temporary file is left behind.
        for old in ("old trace\n", None):
            for after in (0, 10, len(self.TEXT) - 1):
                with self.subTest(old=old, after=after), \
                        support.Scratch() as d:
                    path = os.path.join(d, "t.csv")
                    if old is not None:
                        support.write_file(d, "t.csv", old)
                    with mock.patch("os.write", failing_write(after)):
                        reason = trace.write(path, self.TEXT)
                    self.assertEqual(reason, "No space left on device")
                    self.assertEqual(os.listdir(d),
                                     [] if old is None else ["t.csv"])
                    if old is not None:
                        self.assertEqual(support.read_text(path), old)

    def test_short_writes_are_completed(self):
        with support.Scratch() as d:
            path = os.path.join(d, "t.csv")
            with mock.patch("os.write", failing_write(10 ** 6)):
                self.assertIsNone(trace.write(path, self.TEXT))
            self.assertEqual(support.read_text(path), self.TEXT)
            self.assertEqual(os.listdir(d), ["t.csv"])

    def test_regular_file_is_replaced_keeping_its_mode(self):
        with support.Scratch() as d:
            path = support.write_file(d, "t.csv", "old\n")
            os.chmod(path, 0o640)
            before = os.stat(path).st_ino
            self.assertIsNone(trace.write(path, self.TEXT))
            self.assertEqual(support.read_text(path), self.TEXT)
            self.assertNotEqual(os.stat(path).st_ino, before)
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o640)
            self.assertEqual(os.listdir(d), ["t.csv"])

    def test_symbolic_link_is_written_through(self):
        with support.Scratch() as d:
            target = support.write_file(d, "real.csv", "old\n")
            link = os.path.join(d, "t.csv")
            os.symlink("real.csv", link)
            self.assertIsNone(trace.write(link, self.TEXT))
            self.assertTrue(os.path.islink(link))
            self.assertEqual(support.read_text(target), self.TEXT)
            self.assertEqual(sorted(os.listdir(d)), ["real.csv", "t.csv"])

    def test_fifo_is_written_through(self):
        with support.Scratch() as d:
            fifo = os.path.join(d, "t.csv")
            os.mkfifo(fifo)
            got = []
            reader = threading.Thread(
                target=lambda: got.append(support.read_text(fifo)))
            reader.start()
            self.assertIsNone(trace.write(fifo, self.TEXT))
            reader.join(60)
            self.assertEqual(got, [self.TEXT])
            self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
            self.assertEqual(os.listdir(d), ["t.csv"])

    def test_device_is_written_through(self):
        self.assertIsNone(trace.write("/dev/null", self.TEXT))
        self.assertTrue(stat.S_ISCHR(os.lstat("/dev/null").st_mode))

    def test_unwritable_folder_writes_in_place(self):
        # Where no new file may be made beside the trace, a trace that
        # exists is overwritten in place.
        with support.Scratch() as d:
            path = support.write_file(d, "t.csv", "old\n")
            denied = OSError(errno.EACCES, os.strerror(errno.EACCES))
            with mock.patch.object(trace, "_temporary",
                                   return_value=(None, None, denied)):
                self.assertIsNone(trace.write(path, self.TEXT))
                self.assertEqual(trace.write(os.path.join(d, "new.csv"),
                                             self.TEXT), "Permission denied")
            self.assertEqual(support.read_text(path), self.TEXT)


if __name__ == "__main__":
    unittest.main()
