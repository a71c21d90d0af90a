# The Python side of the condition cases (ConditionCasesTest.cpp): runs
# boolsim's own command line (python -m boolsim OPTIONS MODEL TRACE SEED)
# in this process for each seed and prints its traces, so that smc's
# traces can be compared byte for byte. Runs with Debian's /usr/bin/python3.
#
#   boolsim_conditions.py MODEL FIRST LAST [OPTION...]
#       for each seed FIRST..LAST, "seed S bytes N" and the N bytes of the
#       trace; an error of boolsim is its line on standard error, status 1.
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, os.pardir, os.pardir, "sim"))
from boolsim.__main__ import command  # noqa: E402


def main(args):
    model, first, last, options = args[0], int(args[1]), int(args[2]), args[3:]
    out = sys.stdout.buffer
    with tempfile.TemporaryDirectory() as tmp:
        trace = os.path.join(tmp, "trace.csv")
        for seed in range(first, last + 1):
            status, error = command(options + [model, trace, str(seed)])
            if status != 0:
                sys.stderr.write("%s\n" % error)
                return 1
            with open(trace, "rb") as f:
                data = f.read()
            out.write(b"seed %d bytes %d\n" % (seed, len(data)))
            out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
