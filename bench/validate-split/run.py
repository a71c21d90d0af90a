#!/usr/bin/env python3
"""The validation study of smc check's SPLIT estimator against exact values.

For each row (fixture network of testsuite/data/rare, scheme, noise, property)
it computes the exact probability p and the mean steps of a plain run with
exact_reach (testsuite/support/ExactReach: forward propagation of the state
distribution), then runs `smc check MODEL -e PROPERTY -t 'SPLIT r c'` with
seeds 1..R (one thread each, --jobs processes at a time) and measures:

- bias: mean estimate / p - 1, with its standard error;
- coverage: the fraction of runs whose interval holds p, with its Monte
  Carlo standard error sqrt(c (1 - c) / R) at the nominal c; a run that ends
  undecided (status 3, the repetition cap) has no interval and counts as a
  miss;
- the mean simulated steps of a run (the report's "simulated_steps");
- the steps plain sampling needs for the same r at confidence c:
  (z/r)^2 (1 - p)/p runs (the normal-approximation count for a relative
  half-width r, z the two-sided c quantile) times the mean steps of a plain
  run that stops at its verdict (the first step the target holds in the
  window, or the guard fails, else at the bound b), computed exactly.

Writes TABLE (markdown), DATA (tab-separated, one line per row) and SVG (the
plot of coverage and cost ratio). With --check it runs the reduced rows and
exits 1 when a row misses the target: coverage below c by more than 3
standard errors, |bias| above 4 standard errors, or, at p <= 1e-6, a cost
ratio below 100. It exits 77 (skipped) when the smc given does not know SPLIT.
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
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
RARE = os.path.join(SOURCE, "testsuite", "data", "rare")

LADDER = "X1 & X2 & X3 & X4 & X5"
LOCK = "A & B & C & D"

# name, model, scheme, noise, guard (None: F), target, a, b, extra smc options
ROWS = [
    ("ladder sync F 5e-3", "ladder5.bn", "sync", "5e-3", None, LADDER, 0, 100, []),
    ("ladder sync F 3e-3", "ladder5.bn", "sync", "3e-3", None, LADDER, 0, 100, []),
    ("ladder async F[50,100] 3e-3", "ladder5.bn", "async", "3e-3", None, LADDER, 50, 100, []),
    ("ladder single U 2e-3", "ladder5.bn", "single", "2e-3", "!X5", LADDER, 0, 100, []),
    ("ladder sync F 1e-3", "ladder5.bn", "sync", "1e-3", None, LADDER, 0, 100, []),
    ("ladder async U 1e-3", "ladder5.bn", "async", "1e-3", "!X5", LADDER, 0, 100, []),
    ("ladder single F 1e-3", "ladder5.bn", "single", "1e-3", None, LADDER, 0, 100, []),
    ("ladder sync F 5e-4", "ladder5.bn", "sync", "5e-4", None, LADDER, 0, 100, []),
    ("ladder single F 5e-4", "ladder5.bn", "single", "5e-4", None, LADDER, 0, 100, []),
    ("ladder async F 3e-4", "ladder5.bn", "async", "3e-4", None, LADDER, 0, 100, []),
    ("lock single F 1e-2", "lock4.bn", "single", "1e-2", None, LOCK, 0, 100,
     ["--max-samples", "2000"]),
    ("lock sync F 1e-2", "lock4.bn", "sync", "1e-2", None, LOCK, 0, 100,
     ["--max-samples", "1000"]),
]

# The reduced rows of --check: one per scheme and property form, p from
# 1e-5 to 1e-7.
# More smc options for every run (--options).
OPTIONS = []

CHECK_ROWS = ["ladder sync F 3e-3", "ladder async U 1e-3", "ladder single F 1e-3"]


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


def skew(xs):
    m = statistics.fmean(xs)
    sd = statistics.pstdev(xs)
    return statistics.fmean(((x - m) / sd) ** 3 for x in xs) if sd > 0 else 0.0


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
    plain_runs = (z / r) ** 2 * (1 - p) / p
    plain_steps = plain_runs * plain_mean
    steps = statistics.fmean(x["simulated_steps"] for x in recs)
    halfwidths = [(x["interval"][1] - x["interval"][0]) / 2 / x["estimate"]
                  for x in decided if x["estimate"] > 0]
    return {
        "row": row[0], "model": row[1], "scheme": row[2], "noise": row[3],
        "property": prop(row[4], row[5], row[6], row[7]),
        "p": p, "runs": runs, "mean_estimate": mean,
        "bias": mean / p - 1, "bias_se": sd / math.sqrt(runs) / p,
        "coverage": covered / runs, "coverage_se": math.sqrt(c * (1 - c) / runs),
        "undecided": runs - len(decided), "misses_low": low, "misses_high": high,
        "estimate_skewness": skew(est),
        "median_halfwidth": statistics.median(halfwidths) if halfwidths else float("nan"),
        "mean_repetitions": statistics.fmean(x["runs"] for x in recs),
        "split_steps": steps, "plain_mean_steps": plain_mean, "plain_steps": plain_steps,
        "ratio": plain_steps / steps,
    }, recs


def table(results, c, earlier=None, earlier_label=""):
    by_row = {x["row"]: x for x in (earlier or [])}
    extra = " coverage, %s |" % earlier_label if earlier else ""
    lines = [
        "| row | property | p (exact) | bias ± se | coverage ± se |%s misses low / high / undecided | median half-width / estimate | repetitions | SPLIT steps | plain steps | ratio |" % extra,
        "|---|---|---|---|---|%s---|---|---|---|---|---|" % ("---|" if earlier else ""),
    ]
    for x in results:
        before = ""
        if earlier:
            before = " %.2f |" % by_row[x["row"]]["coverage"] if x["row"] in by_row else " |"
        lines.append(
            "| %s | `%s` | %.6g | %+.3f ± %.3f | %.2f ± %.3f |%s %d / %d / %d | %.2f | %.0f | %.3g | %.3g | %.3g |"
            % (x["row"], x["property"], x["p"], x["bias"], x["bias_se"], x["coverage"],
               x["coverage_se"], before, x["misses_low"], x["misses_high"], x["undecided"],
               x["median_halfwidth"], x["mean_repetitions"], x["split_steps"], x["plain_steps"],
               x["ratio"]))
    return "\n".join(lines) + "\n"


def svg(results, c, earlier=None, earlier_label=""):
    """Two panels: coverage with 2-se error bars and the line at c (and, as
    hollow marks, the coverage of an earlier run of the same rows); the cost
    ratio on a log axis with the line at 100."""
    n = len(results)
    w, left, right, top, ph = 1000, 70, 130, 30, 200
    h = top + 10 + 2 * ph + 50 + 160
    step = (w - left - right) / max(n, 1)
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" font-size="11">' % (w, h),
           '<rect width="100%" height="100%" fill="white"/>']

    def x_of(i):
        return left + step * (i + 0.5)

    def panel(y0, title, ticks, y_of, label_of):
        out.append('<text x="%d" y="%d" font-size="13">%s</text>' % (left, y0 - 10, escape(title)))
        out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" stroke="black"/>'
                   % (left, y0, w - left - right, ph))
        for t in ticks:
            y = y_of(t)
            out.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ddd"/>' % (left, w - right, y, y))
            out.append('<text x="%d" y="%.1f" text-anchor="end">%s</text>' % (left - 4, y + 4, label_of(t)))

    # Coverage panel: 0.5 .. 1, or 0 .. 1 when a row is below 0.5.
    y0 = top + 10
    everything = results + (earlier or [])
    floor = 0.5 if min(x["coverage"] for x in everything) >= 0.5 else 0.0
    cy = lambda v: y0 + ph * (1 - (max(min(v, 1.0), floor) - floor) / (1 - floor))
    panel(y0, "Coverage of the stated interval (bars: ±2 Monte Carlo se at c)",
          [floor + k * (1 - floor) / 5 for k in range(6)], cy, lambda t: "%.1f" % t)
    out.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="red" stroke-dasharray="4,3"/>' % (left, w - right, cy(c), cy(c)))
    out.append('<text x="%d" y="%.1f" fill="red">c = %g</text>' % (w - right + 4, cy(c) + 4, c))
    for i, x in enumerate(results):
        e = 2 * x["coverage_se"]
        out.append('<line x1="%.1f" x2="%.1f" y1="%.1f" y2="%.1f" stroke="black"/>' % (x_of(i), x_of(i), cy(x["coverage"] - e), cy(x["coverage"] + e)))
        out.append('<circle cx="%.1f" cy="%.1f" r="4" fill="#1f77b4"/>' % (x_of(i), cy(x["coverage"])))
    if earlier:
        by_row = {x["row"]: x for x in earlier}
        for i, x in enumerate(results):
            if x["row"] in by_row:
                out.append('<circle cx="%.1f" cy="%.1f" r="4" fill="none" stroke="#777"/>'
                           % (x_of(i) + 10, cy(by_row[x["row"]]["coverage"])))
        out.append('<circle cx="%d" cy="%d" r="4" fill="#1f77b4"/><text x="%d" y="%d">this run</text>'
                   % (w - right + 8, y0 + ph - 40, w - right + 16, y0 + ph - 36))
        out.append('<circle cx="%d" cy="%d" r="4" fill="none" stroke="#777"/><text x="%d" y="%d">%s</text>'
                   % (w - right + 8, y0 + ph - 20, w - right + 16, y0 + ph - 16, escape(earlier_label)))
    # Cost ratio panel: log10 axis.
    y1 = y0 + ph + 50
    ratios = [x["ratio"] for x in results if x["ratio"] > 0]
    lo = math.floor(math.log10(min(ratios + [1.0])))
    hi = math.ceil(math.log10(max(ratios + [1000.0])))
    ry = lambda v: y1 + ph * (1 - (math.log10(max(v, 10 ** lo)) - lo) / (hi - lo))
    panel(y1, "Plain sampling steps / SPLIT steps for the same r (log scale; target 100 at p ≤ 1e-6, dark bars)",
          [10 ** k for k in range(lo, hi + 1)], ry, lambda t: "1e%d" % round(math.log10(t)))
    out.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="red" stroke-dasharray="4,3"/>' % (left, w - right, ry(100), ry(100)))
    out.append('<text x="%d" y="%.1f" fill="red">100</text>' % (w - right + 4, ry(100) + 4))
    for i, x in enumerate(results):
        fill = "#d95f02" if x["p"] <= 1e-6 else "#fdb863"
        out.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="%s"/>' % (x_of(i) - step * 0.3, ry(x["ratio"]), step * 0.6, y1 + ph - ry(x["ratio"]), fill))
    # Row labels, rotated, with p.
    for i, x in enumerate(results):
        yl = y1 + ph + 8
        out.append('<text transform="translate(%.1f,%d) rotate(35)" font-size="10">%s (p=%.1e)</text>' % (x_of(i) - 4, yl, escape(x["row"]), x["p"]))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def read_data(path):
    with open(path) as f:
        keys = f.readline().rstrip("\n").split("\t")
        results = []
        for line in f:
            x = dict(zip(keys, line.rstrip("\n").split("\t")))
            for k, v in x.items():
                try:
                    x[k] = float(v)
                except ValueError:
                    pass
            results.append(x)
    return results


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--smc")
    ap.add_argument("--exact", help="the exact_reach program")
    ap.add_argument("--runs", type=int, default=100)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--r", type=float, default=0.2)
    ap.add_argument("--c", type=float, default=0.95)
    ap.add_argument("--rows", default="", help="comma-separated row names (default: all)")
    ap.add_argument("--table")
    ap.add_argument("--data")
    ap.add_argument("--svg")
    ap.add_argument("--raw", help="every run's split record, as JSON Lines with its row")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--options", default="", help="more smc options for every run, e.g. \"--particles 1000\"")
    ap.add_argument("--from-data", help="write TABLE and SVG from a DATA file of an earlier run, running nothing")
    ap.add_argument("--earlier", help="a DATA file whose coverage the plot shows beside (with --from-data)")
    ap.add_argument("--earlier-label", default="earlier", help="its legend text")
    args = ap.parse_args()
    OPTIONS.extend(args.options.split())
    if not args.from_data and not (args.smc and args.exact):
        ap.error("--smc and --exact are required")

    if args.from_data:
        results = read_data(args.from_data)
        earlier = read_data(args.earlier) if args.earlier else None
        if args.table:
            with open(args.table, "w") as f:
                f.write(table(results, args.c, earlier, args.earlier_label))
        if args.svg:
            with open(args.svg, "w") as f:
                f.write(svg(results, args.c, earlier, args.earlier_label))
        return 0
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
            x, recs = study(args.smc, args.exact, row, args.runs, args.r, args.c, pool)
            results.append(x)
            if args.raw:
                with open(args.raw, "a") as f:
                    for seed, rec in enumerate(recs, 1):
                        f.write(json.dumps(dict(rec, row=row[0], seed=seed)) + "\n")
            print("%-30s p=%.4g bias=%+.3f±%.3f coverage=%.2f low=%d high=%d undecided=%d hw=%.2f steps=%.3g ratio=%.3g"
                  % (x["row"], x["p"], x["bias"], x["bias_se"], x["coverage"], x["misses_low"],
                     x["misses_high"], x["undecided"],
                     x["median_halfwidth"], x["split_steps"], x["ratio"]), flush=True)
    if args.table:
        with open(args.table, "w") as f:
            f.write(table(results, args.c))
    if args.data:
        with open(args.data, "w") as f:
            keys = list(results[0].keys())
            f.write("\t".join(keys) + "\n")
            for x in results:
                f.write("\t".join(str(x[k]) for k in keys) + "\n")
    if args.svg:
        with open(args.svg, "w") as f:
            f.write(svg(results, args.c))
    if args.check:
        bad = []
        for x in results:
            if x["coverage"] < args.c - 3 * x["coverage_se"]:
                bad.append("%s: coverage %.2f below %g" % (x["row"], x["coverage"], args.c))
            if abs(x["bias"]) > 4 * x["bias_se"]:
                bad.append("%s: bias %+.3f (se %.3f)" % (x["row"], x["bias"], x["bias_se"]))
            if x["p"] <= 1e-6 and x["ratio"] < 100:
                bad.append("%s: cost ratio %.3g below 100" % (x["row"], x["ratio"]))
        for b in bad:
            print(b, file=sys.stderr)
        return 1 if bad else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
