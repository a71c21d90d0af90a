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


def example_model(name):
    """The model and settings of an example model file, read by boolsim."""
    import boolsim
    model, settings, error = boolsim.load(os.path.join(EXAMPLES, name))
    assert error is None, error
    return model, settings


def run_script(path, *args, cwd=None):
    """Runs a model script; returns (exit status, stdout, stderr)."""
    return run_python([path] + list(args), cwd=cwd)


def run_module(*args, cwd=None):
    """Runs `python -m boolsim` with the source tree's package; returns
    (exit status, stdout, stderr)."""
    env = dict(os.environ, PYTHONPATH=SIM)
    return run_python(["-m", "boolsim"] + list(args), cwd=cwd, env=env)


def run_python(args, cwd=None, env=None):
    p = subprocess.run([sys.executable, "-B"] + args, cwd=cwd, env=env,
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


def write_model(folder, body, name="model.py"):
    """Writes a model script whose body follows the import of boolsim."""
    return write_file(folder, name, PRELUDE + body)


def write_file(folder, name, text):
    """Writes a text file; returns its path."""
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def read_trace(path):
    """Parses a trace written by boolsim: (header names, rows of ints)."""
    with open(path) as f:
        lines = f.read().split("\n")
    assert lines[-1] == "", "trace does not end with a newline"
    header = lines[0].split(",")
    rows = [[int(v) for v in line.split(",")] for line in lines[1:-1]]
    return header, rows


def read_text(path):
    with open(path) as f:
        return f.read()
