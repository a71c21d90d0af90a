#!/usr/bin/env python3
"""The validation study of smc check's SPLIT estimator against exact values.

For each row (fixture network of testsuite/data/rare, scheme, noise, property)
and each confidence c, it computes the exact probability p and the mean steps
of a plain run with exact_reach (testsuite/support/ExactReach: forward
propagation of the state distribution), then runs
`smc check MODEL -e PROPERTY -t 'SPLIT r c'` with seeds 1..R (one thread
each, --jobs processes at a time) and measures:

- coverage: the fraction of runs whose interval holds p, with its Wilson
  interval (z = 1.96); a run that ends undecided (status 3, the repetition
  cap) has no interval and counts as a miss; the misses split into
  intervals wholly below p, wholly above p, and undecided runs;
- the realised relative half-width over r: z sd / p / r, sd the standard
  deviation of the R estimates (what the runs' spread says), beside the
  median stated relative half-width (upper - lower) / (2 estimate) / r;
- bias: mean estimate / p - 1, with its standard error;
- the mean simulated steps of a run (the report's "simulated_steps"), and
  the steps plain sampling needs for the same r at confidence c:
  (z/r)^2 (1 - p)/p runs times the exact mean steps of a plain run stopped
  at its verdict; ratio = plain / SPLIT.

Writes TABLE (markdown) and DATA (tab-separated, one line per row and c).
The pass rule (also of --check): for each c, the coverage pooled over the
rows at least c - 2 sqrt(c (1 - c) / n) (n: the runs pooled), every row's
Wilson lower bound at least c - 0.05, and every |bias| within 4 standard
errors. --check runs the reduced rows (CHECK_ROWS) and exits 1 when the rule
fails. It exits 77 (skipped) when the smc given does not know SPLIT.
"""

import argparse
import concurrent.futures
import json
import math
import os
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
RARE = os.path.join(SOURCE, "testsuite", "data", "rare")

LADDER = "X1 & X2 & X3 & X4 & X5"
PAIRS = "A1 & B1 & A2 & B2"
TREE = "R & M1 & M2 & !K"

# name, model, scheme, noise, guard (None: F), target, a, b, extra smc options
ROWS = [
    ("ladder sync F 1e-2", "ladder5.bn", "sync", "1e-2", None, LADDER, 0, 100, []),
    ("ladder async F[50,100] 1e-2", "ladder5.bn", "async", "1e-2", None, LADDER, 50, 100, []),
    ("tree single U 3e-3", "tree4.bn", "single", "3e-3", "!M2", TREE, 0, 100, []),
    ("pairs single U 1e-3", "pairs2.bn", "single", "1e-3", "!(A1 & B1)", PAIRS, 0, 100, []),
    ("pairs sync F 1e-3", "pairs2.bn", "sync", "1e-3", None, PAIRS, 0, 100, []),
    ("pairs async U 1e-4", "pairs2.bn", "async", "1e-4", "!(A1 & B1)", PAIRS, 0, 100, []),
    ("tree sync F[50,100] 1e-3", "tree4.bn", "sync", "1e-3", None, TREE, 50, 100, []),
    ("ladder sync F 3e-3", "ladder5.bn", "sync", "3e-3", None, LADDER, 0, 100, []),
    ("ladder single U 2e-3", "ladder5.bn", "single", "2e-3", "!X5", LADDER, 0, 100, []),
    ("ladder async U 1e-3", "ladder5.bn", "async", "1e-3", "!X5", LADDER, 0, 100, []),
    ("ladder single F[50,100] 1e-3", "ladder5.bn", "single", "1e-3", None, LADDER, 50, 100, []),
    ("ladder sync F 5e-4", "ladder5.bn", "sync", "5e-4", None, LADDER, 0, 100, []),
    ("ladder single F 5e-4", "ladder5.bn", "single", "5e-4", None, LADDER, 0, 100, []),
]

# The reduced rows of --check: every scheme and form once, p near 1e-3,
# cheap enough (with --r 0.3) for a few minutes on two cores.
CHECK_ROWS = ["ladder sync F 1e-2", "ladder async F[50,100] 1e-2", "pairs single U 1e-3"]

# More smc options for every run (--options).
OPTIONS = []


def prop(guard, target, a, b):
    window = "<=%d" % b if a == 0 else "[%d,%d]" % (a, b)
    if guard is None:
        return "F%s (%s)" % (window, target)
    return "(%s) U%s (%s)" % (guard, window, target)


def exact(tool, row):
    name, model, scheme, noise, guard, target, a, b, _ = row
    cmd = [tool, os.path.join(RARE, model), "--scheme", scheme, "--noise", noise,
           "--psi", target, "--from", str(a), "--to", str(b)]
    if guard is not None:
        cmd += ["--phi", guard]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    fields = dict(part.split(" = ") for part in out.strip().split(", "))
    return float(fields["probability"]), float(fields["mean_steps"])


def split_run(smc, row, test, seed):
    name, model, scheme, noise, guard, target, a, b, extra = row
    extra = extra + OPTIONS
    cmd = [smc, "check", os.path.join(RARE, model), "-e", prop(guard, target, a, b),
           "-t", test, "--seed", str(seed), "--scheme", scheme, "--noise", noise,
           "--threads", "1", "--json"] + extra
    done = subprocess.run(cmd, capture_output=True, text=True)
    if done.returncode not in (0, 3):
        raise RuntimeError("%s: status %d: %s" % (" ".join(cmd), done.returncode,
                                                   done.stderr.strip()))
    for line in done.stdout.splitlines():
        rec = json.loads(line)
        if rec.get("record") == "split":
            return rec
    raise RuntimeError("%s: no split record" % " ".join(cmd))


def knows_split(smc):
    """False when smc refuses the SPLIT line as an unknown test (a build
    without the estimator); any other failure is the study's to report."""
    cmd = [smc, "check", os.path.join(RARE, "ladder5.bn"), "-e", "F<=3 X1", "-t", "SPLIT 0.5 0.5",
           "--seed", "1", "--noise", "0.5", "--threads", "1", "--max-samples", "40"]
    done = subprocess.run(cmd, capture_output=True, text=True)
    return not (done.returncode != 0 and "Test unknown: SPLIT" in done.stderr)


def wilson(k, n, z=1.96):
    """Wilson's score interval for a binomial fraction (E. B. Wilson, JASA 22, 1927)."""
    if n == 0:
        return 0.0, 1.0
    f = k / n
    centre = (f + z * z / (2 * n)) / (1 + z * z / n)
    half = z / (1 + z * z / n) * math.sqrt(f * (1 - f) / n + z * z / (4 * n * n))
    return centre - half, centre + half


def study(smc, tool, row, runs, r, c, pool):
    p, plain_mean = exact(tool, row)
    test = "SPLIT %g %g" % (r, c)
    recs = list(pool.map(lambda s: split_run(smc, row, test, s), range(1, runs + 1)))
    est = [x["estimate"] for x in recs]
    decided = [x for x in recs if x["verdict"] == "estimate"]
    covered = sum(1 for x in decided if x["interval"][0] <= p <= x["interval"][1])
    low = sum(1 for x in decided if x["interval"][1] < p)
    high = sum(1 for x in decided if x["interval"][0] > p)
    mean = statistics.fmean(est)
    sd = statistics.stdev(est) if len(est) > 1 else 0.0
    z = statistics.NormalDist().inv_cdf((1 + c) / 2)
    plain_steps = (z / r) ** 2 * (1 - p) / p * plain_mean
    steps = statistics.fmean(x["simulated_steps"] for x in recs)
    stated = [(x["interval"][1] - x["interval"][0]) / 2 / x["estimate"] / r
              for x in decided if x["estimate"] > 0]
    wl, wh = wilson(covered, runs)
    return {
        "row": row[0], "c": c, "model": row[1], "scheme": row[2], "noise": row[3],
        "property": prop(row[4], row[5], row[6], row[7]),
        "p": p, "runs": runs, "covered": covered, "coverage": covered / runs,
        "wilson_low": wl, "wilson_high": wh,
        "misses_low": low, "misses_high": high, "undecided": runs - len(decided),
        "realised": z * sd / p / r,
        "stated": statistics.median(stated) if stated else float("nan"),
        "mean_estimate": mean, "bias": mean / p - 1, "bias_se": sd / math.sqrt(runs) / p,
        "mean_repetitions": statistics.fmean(x["runs"] for x in recs),
        "split_steps": steps, "plain_mean_steps": plain_mean, "plain_steps": plain_steps,
        "ratio": plain_steps / steps,
    }, recs


def verdicts(results):
    """The pass rule: the failures, one line each, and the pooled lines."""
    bad, pooled = [], []
    for c in sorted({x["c"] for x in results}):
        rows = [x for x in results if x["c"] == c]
        k = sum(x["covered"] for x in rows)
        n = sum(x["runs"] for x in rows)
        floor = c - 2 * math.sqrt(c * (1 - c) / n)
        pooled.append((c, k, n, floor))
        if k / n < floor:
            bad.append("c = %g: pooled coverage %d/%d = %.3f below %.3f" % (c, k, n, k / n, floor))
        for x in rows:
            if x["wilson_low"] < c - 0.05:
                bad.append("%s, c = %g: Wilson lower bound %.3f below %.2f"
                           % (x["row"], c, x["wilson_low"], c - 0.05))
            if abs(x["bias"]) > 4 * x["bias_se"]:
                bad.append("%s, c = %g: bias %+.3f (se %.3f)" % (x["row"], c, x["bias"], x["bias_se"]))
    return bad, pooled


def table(results):
    lines = [
        "| row | property | p (exact) | c | coverage [Wilson] | misses low / high / undecided | realised half-width / r | stated half-width / r | bias ± se | repetitions | SPLIT steps | plain steps | ratio |",
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|",
    ]
    for x in results:
        lines.append(
            "| %s | `%s` | %.3g | %g | %.3f [%.3f, %.3f] | %d / %d / %d | %.2f | %.2f | %+.3f ± %.3f | %.0f | %.3g | %.3g | %.3g |"
            % (x["row"], x["property"], x["p"], x["c"], x["coverage"], x["wilson_low"],
               x["wilson_high"], x["misses_low"], x["misses_high"], x["undecided"], x["realised"],
               x["stated"], x["bias"], x["bias_se"], x["mean_repetitions"], x["split_steps"],
               x["plain_steps"], x["ratio"]))
    bad, pooled = verdicts(results)
    lines.append("")
    for c, k, n, floor in pooled:
        lines.append("Pooled at c = %g: %d/%d = %.3f (pass: at least %.3f)." % (c, k, n, k / n, floor))
    lines.append("Rule: %s." % ("passed" if not bad else "failed: " + "; ".join(bad)))
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--smc", required=True)
    ap.add_argument("--exact", required=True, help="the exact_reach program")
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--r", type=float, default=0.2)
    ap.add_argument("--c", default="0.8,0.95", help="comma-separated confidences")
    ap.add_argument("--rows", default="", help="comma-separated row names (default: all)")
    ap.add_argument("--table")
    ap.add_argument("--data")
    ap.add_argument("--raw", help="every run's split record, as JSON Lines with its row")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--options", default="", help="more smc options for every run, e.g. \"--particles 1000\"")
    args = ap.parse_args()
    OPTIONS.extend(args.options.split())
    if not knows_split(args.smc):
        print("%s does not offer SPLIT: skipped" % args.smc)
        return 77
    if args.raw:
        open(args.raw, "w").close()
    # A comma inside a window ("F[50,100]") belongs to the row name.
    names = re.split(r",(?![^\[]*\])", args.rows) if args.rows else (CHECK_ROWS if args.check else [r[0] for r in ROWS])
    rows = [r for r in ROWS if r[0] in names]
    if len(rows) != len(names):
        print("unknown row among %s" % names, file=sys.stderr)
        return 2
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for row in rows:
            for c in (float(v) for v in args.c.split(",")):
                x, recs = study(args.smc, args.exact, row, args.runs, args.r, c, pool)
                results.append(x)
                if args.raw:
                    with open(args.raw, "a") as f:
                        for seed, rec in enumerate(recs, 1):
                            f.write(json.dumps(dict(rec, row=row[0], seed=seed)) + "\n")
                print("%-30s c=%g p=%.4g coverage=%.3f [%.3f] low=%d high=%d undecided=%d realised=%.2f stated=%.2f bias=%+.3f±%.3f ratio=%.3g"
                      % (x["row"], c, x["p"], x["coverage"], x["wilson_low"], x["misses_low"],
                         x["misses_high"], x["undecided"], x["realised"], x["stated"], x["bias"],
                         x["bias_se"], x["ratio"]), flush=True)
    if args.table:
        with open(args.table, "w") as f:
            f.write(table(results))
    if args.data:
        with open(args.data, "w") as f:
            keys = list(results[0].keys())
            f.write("\t".join(keys) + "\n")
            for x in results:
                f.write("\t".join(str(x[k]) for k in keys) + "\n")
    bad, pooled = verdicts(results)
    for c, k, n, floor in pooled:
        print("pooled c=%g: %d/%d = %.3f (at least %.3f)" % (c, k, n, k / n, floor))
    for b in bad:
        print(b, file=sys.stderr)
    if args.check:
        return 1 if bad else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
