# Shared helpers of the simulator tests: puts the boolsim package of the
# source tree on the import path, and runs model scripts as the driver
# does, with this same interpreter (Debian's python3 under CTest).
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, os.pardir, os.pardir))
SIM = os.path.join(SOURCE, "sim")
EXAMPLES = os.path.join(SOURCE, "examples")
sys.path.insert(0, SIM)

PRELUDE = ("import sys\nsys.path.insert(0, %r)\nimport boolsim\n" % SIM)


def exampleRules(name):
    """The rule text of an example model script."""
    with open(os.path.join(EXAMPLES, name)) as f:
        source = f.read()
    return source.split('boolsim.main("""', 1)[1].split('"""', 1)[0]


def runScript(path, *args, cwd=None):
    """Runs a model script; returns (exit status, stdout, stderr)."""
    p = subprocess.run([sys.executable, "-B", path] + list(args), cwd=cwd,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       universal_newlines=True, timeout=60)
    return p.returncode, p.stdout, p.stderr


class Scratch:
    """A temporary folder that is removed on exit."""

    def __enter__(self):
        self.tmp = tempfile.TemporaryDirectory()
        return self.tmp.name

    def __exit__(self, *exc):
        self.tmp.cleanup()


def writeModel(folder, body, name="model.py"):
    """Writes a model script whose body follows the import of boolsim."""
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(PRELUDE + body)
    return path


def readTrace(path):
    """Parses a trace written by boolsim: (header names, rows of ints)."""
    with open(path) as f:
        lines = f.read().split("\n")
    assert lines[-1] == "", "trace does not end with a newline"
    header = lines[0].split(",")
    rows = [[int(v) for v in line.split(",")] for line in lines[1:-1]]
    return header, rows
