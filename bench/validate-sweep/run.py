#!/usr/bin/env python3
"""The validation study of `smc sweep --decide` against exact differences.

On the fixture decide.bn (its comment says what each node does) it runs the
knock-out and over-expression screens of every node with
`--decide --diff-delta D --diff-confidence C` over seeds 1..N, and reads each
row's `B - A` line: its reading (raises, lowers, within, undecided) and its
interval. The exact difference d = p_row - p_0 of each row comes from
exact_reach (testsuite/support: forward propagation of the state
distribution under the row's --fix).

The promise (the anytime-valid interval of smc compare, Waudby-Smith and
Ramdas, JRSS-B 2024, holds d at every sample count with probability at least
C): a row's reading is wrong with probability at most 1 - C, where wrong is
raises with d <= 0, lowers with d >= 0, within with |d| > D. Per row the
program counts the wrong readings, the stops whose interval misses d, and
the mean pairs drawn.

Writes a markdown table to standard output. With --check (a reduced run) it
exits 1 when a row's wrong count is implausible under the promise: a
binomial tail P(X >= wrong | N, 1 - C) below 1e-6.
"""

import argparse
import concurrent.futures
import csv
import io
import math
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MODEL = os.path.join(HERE, "decide.bn")
PROPERTY = "F<=12 T"
TEST = "CHB 0.1 0.9"


def exact(tool, fix=None):
    args = [tool, MODEL, "--psi", "T", "--to", "12"]
    if fix:
        args += ["--fix", fix]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    return float(re.match(r"probability = ([^,]+),", out).group(1))


def one_run(smc, screen, seed, delta, confidence):
    args = [smc, "sweep", MODEL, "-e", PROPERTY, "-t", TEST, "--vary", screen + "=*",
            "--decide", "--diff-delta", str(delta), "--diff-confidence", str(confidence),
            "--seed", str(seed), "--threads", "1"]
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode not in (0, 3):
        sys.exit("smc sweep failed (%d): %s" % (done.returncode, done.stderr.strip()))
    rows = {}
    for r in csv.DictReader(io.StringIO(done.stdout)):
        if r["test"] == "B - A":
            rows[r["value"]] = (r["decision"], float(r["lower"]), float(r["upper"]),
                                int(r["samples"]))
    return rows


def wrong(reading, d, delta):
    return ((reading == "raises" and d <= 0) or (reading == "lowers" and d >= 0)
            or (reading == "within" and abs(d) > delta))


def upper_tail(k, n, q):
    """P(X >= k) for X ~ Binomial(n, q)."""
    return sum(math.comb(n, i) * q**i * (1 - q)**(n - i) for i in range(k, n + 1))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--smc", required=True)
    ap.add_argument("--exact", required=True)
    ap.add_argument("--seeds", type=int, default=200)
    ap.add_argument("--delta", type=float, default=0.05)
    ap.add_argument("--confidence", type=float, action="append")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--check", action="store_true")
    o = ap.parse_args()
    confidences = o.confidence or [0.8, 0.95]

    nodes = [line.split()[0] for line in open(MODEL)
             if re.match(r"^[A-Za-z]\w* = ", line)]
    p0 = exact(o.exact)
    bad = []
    print("| screen | C | row | exact d | raises | lowers | within | undecided | wrong "
          "| interval misses | mean pairs |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for screen, value in (("knockout", 0), ("overexpress", 1)):
        d = {n: exact(o.exact, "%s=%d" % (n, value)) - p0 for n in nodes}
        for c in confidences:
            with concurrent.futures.ThreadPoolExecutor(o.jobs) as pool:
                runs = list(pool.map(lambda s: one_run(o.smc, screen, s, o.delta, c),
                                     range(1, o.seeds + 1)))
            for n in nodes:
                readings = [run[n] for run in runs]
                count = {k: sum(r[0] == k for r in readings)
                         for k in ("raises", "lowers", "within", "undecided")}
                w = sum(wrong(r[0], d[n], o.delta) for r in readings)
                miss = sum(not (r[1] <= d[n] <= r[2]) for r in readings)
                pairs = sum(r[3] for r in readings) / len(readings)
                print("| %s | %g | %s | %.4f | %d | %d | %d | %d | %d | %d | %.0f |" % (
                    screen, c, n, d[n], count["raises"], count["lowers"], count["within"],
                    count["undecided"], w, miss, pairs))
                if upper_tail(w, len(readings), 1 - c) < 1e-6 or count["undecided"]:
                    bad.append("%s %s at C = %g: %d wrong of %d" % (screen, n, c, w,
                                                                    len(readings)))
    for line in bad:
        print("FAIL: " + line, file=sys.stderr)
    return 1 if (o.check and bad) else 0


if __name__ == "__main__":
    sys.exit(main())
