# Start-up benchmark of the bundled simulator: the wall time and peak
# memory of one model run (10 nodes, 100 steps) against `<python> -c pass`
# with the same interpreter, since every sample of the driver pays both.
#
#   python3 bench/sim/bench.py [--python /usr/bin/python3] [--runs 200]
#
# The package and the model are copied to scratch folders laid out like
# the source tree. "compiled" runs use a bytecode cache (the normal case
# once a model has run, or after installation); "source" runs have none
# and may write none (PYTHONDONTWRITEBYTECODE), the worst case. The
# commands are interleaved so that drift in the machine's speed affects
# them alike; the median wall time is compared. Peak resident memory is
# the largest of 10 runs under /usr/bin/time (when it is installed: the
# rusage of a child forked from this interpreter would count its memory).
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, os.pardir, os.pardir))


def tree(root):
    """Copies the package and the model below root; returns the model."""
    shutil.copytree(os.path.join(SOURCE, "sim", "boolsim"),
                    os.path.join(root, "sim", "boolsim"),
                    ignore=shutil.ignore_patterns("__pycache__"))
    os.makedirs(os.path.join(root, "bench", "sim"))
    model = os.path.join(root, "bench", "sim", "model10.py")
    shutil.copy(os.path.join(HERE, "model10.py"), model)
    return model


def wall(argv, env, cwd):
    start = time.perf_counter()
    rc = subprocess.call(argv, env=env, cwd=cwd, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if rc != 0:
        raise SystemExit("bench: %s failed with status %d" % (argv, rc))
    return elapsed


def peak(argv, env, cwd):
    if not os.access("/usr/bin/time", os.X_OK):
        return None
    worst = 0
    for _ in range(10):
        p = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, env=env,
                           cwd=cwd, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, universal_newlines=True)
        worst = max(worst, int(p.stderr.split()[-1]))
    return worst


def main(args):
    python = "/usr/bin/python3"
    runs = 200
    while args:
        if args[0] == "--python" and len(args) > 1:
            python, args = args[1], args[2:]
        elif args[0] == "--runs" and len(args) > 1:
            runs, args = int(args[1]), args[2:]
        else:
            raise SystemExit("usage: bench.py [--python PATH] [--runs N]")
    work = tempfile.mkdtemp()
    try:
        compiled = tree(os.path.join(work, "compiled"))
        bare = tree(os.path.join(work, "source"))
        subprocess.run([python, "-m", "compileall", "-q",
                        os.path.join(work, "compiled", "sim")], check=True)
        env = dict(os.environ)
        env.pop("PYTHONDONTWRITEBYTECODE", None)
        plain = dict(env, PYTHONDONTWRITEBYTECODE="1")
        cases = [
            ("python -c pass", [python, "-c", "pass"], env),
            ("model async, compiled", [python, compiled, "t.csv", "1"], env),
            ("model sync, compiled", [python, compiled, "t.csv", "1"],
             dict(env, BOOLSIM_BENCH_SCHEME="sync")),
            ("model single, compiled", [python, compiled, "t.csv", "1"],
             dict(env, BOOLSIM_BENCH_SCHEME="single")),
            ("model async, source", [python, bare, "t.csv", "1"], plain),
        ]
        for _, argv, e in cases:
            for _ in range(5):
                wall(argv, e, work)
        times = [[] for _ in cases]
        for _ in range(runs):
            for i, (_, argv, e) in enumerate(cases):
                times[i].append(wall(argv, e, work))
        if os.path.isdir(os.path.join(work, "source", "sim", "boolsim",
                                      "__pycache__")):
            raise SystemExit("bench: the source case wrote a cache")
        base = sorted(times[0])[runs // 2]
        version = subprocess.run([python, "--version"],
                                 stdout=subprocess.PIPE,
                                 universal_newlines=True).stdout.strip()
        print("interpreter: %s (%s), %d runs per case" % (python, version,
                                                          runs))
        print("%-24s %9s %9s %7s %9s" % ("case", "median ms", "mean ms",
                                         "ratio", "peak KiB"))
        for (name, argv, e), ts in zip(cases, times):
            median = sorted(ts)[runs // 2]
            kib = peak(argv, e, work)
            print("%-24s %9.2f %9.2f %7.2f %9s" % (
                name, median * 1e3, sum(ts) / runs * 1e3, median / base,
                "-" if kib is None else kib))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main(sys.argv[1:])
