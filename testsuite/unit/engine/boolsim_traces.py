# The Python side of the trace cross-check: runs today's boolsim on the
# rules of an example model and prints its traces, so that the C++
# simulator (TraceMatchTest.cpp, testsuite/e2e/smc_simulate.sh) can compare
# them byte for byte. Runs with Debian's /usr/bin/python3.
#
#   boolsim_traces.py examples DIR
#       the example models in DIR, one path a line: every .bn file, and
#       every .py script that still holds its rules as boolsim.main("""...""")
#   boolsim_traces.py rules MODEL
#       the rule text of the model, setting lines (first non-blank '@')
#       blanked so that line numbers stay
#   boolsim_traces.py traces MODEL STEPS SCHEME NOISE SEED...
#       for each seed, "seed S bytes N" and the N bytes of the trace that
#       boolsim.run writes. NOISE: "0" for none, "Q" for every node, or
#       "Q;NODE=Q;..." for a global rate and per-node ones (per-node rates
#       win). A SEED "A-B" stands for A, A+1, ..., B.
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, os.pardir, os.pardir, "sim"))
import boolsim  # noqa: E402

BLANKS = " \t\n\r\x0b\x0c\x1c\x1d\x1e\x1f"
MARK = 'boolsim.main("""'


def ruleText(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if path.endswith(".py"):
        return text.split(MARK, 1)[1].split('"""', 1)[0]
    lines = []
    for line in text.split("\n"):
        body = line.split("#", 1)[0]
        lines.append("" if body.lstrip(BLANKS).startswith("@") else line)
    return "\n".join(lines)


def examples(folder):
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.endswith(".bn"):
            print(path)
        elif name.endswith(".py"):
            with open(path, encoding="utf-8") as f:
                if MARK in f.read():
                    if not os.path.exists(path[:-3] + ".bn"):
                        print(path)


def noiseArgument(text, names):
    parts = text.split(";")
    base = float(parts[0])
    if len(parts) == 1:
        return base
    rates = {name: base for name in names}
    for part in parts[1:]:
        name, q = part.split("=")
        rates[name] = float(q)
    return rates


def seeds(args):
    for a in args:
        if "-" in a:
            lo, hi = a.split("-")
            yield from range(int(lo), int(hi) + 1)
        else:
            yield int(a)


def traces(path, steps, scheme, noise, seedArgs):
    rules = ruleText(path)
    model, error = boolsim.parse(rules)
    if error is not None:
        sys.exit("bad rules in %s: %r" % (path, error))
    noise = noiseArgument(noise, model.names)
    out = sys.stdout.buffer
    with tempfile.TemporaryDirectory() as tmp:
        trace = os.path.join(tmp, "trace.csv")
        for seed in seeds(seedArgs):
            status, message = boolsim.run(["boolsim", trace, str(seed)], rules,
                                          int(steps), scheme, noise)
            if status != 0:
                sys.exit(message)
            with open(trace, "rb") as f:
                data = f.read()
            out.write(b"seed %d bytes %d\n" % (seed, len(data)))
            out.write(data)


def main(argv):
    if argv[1] == "examples":
        examples(argv[2])
    elif argv[1] == "rules":
        sys.stdout.write(ruleText(argv[2]))
    elif argv[1] == "traces":
        traces(argv[2], argv[3], argv[4], argv[5], argv[6:])
    else:
        sys.exit("unknown mode %r" % argv[1])


if __name__ == "__main__":
    main(sys.argv)
