#!/usr/bin/env python3
# The simultaneous coverage of `smc timecourse`: the whole time course of a
# network whose cell probabilities are known exactly (the tiny network with
# noise 0.1, its per-step probabilities from exact_reach --each-step, the
# forward propagation of the state distribution in testsuite/support) is
# repeated with seeds 1..R, and a run counts as a miss when any of its
# cells lies outside its interval. With the samples of Hoeffding's bound and
# the union bound over the K cells, the miss rate must stay below 1 - C.
# The capped rows stop each run early (--max-samples n): the bands written
# are the same bound solved for the half-width at n and must still miss in
# at most 1 - C of the runs, while the ±D bands of the full count, put on
# the same estimates, miss far more often.
# Usage: timecourse.py SMC EXACT_REACH [REPEATS]; prints two Markdown tables.
import math, os, subprocess, sys, tempfile

smc, exact_reach = sys.argv[1], sys.argv[2]
repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 200
steps, q = 12, 0.1
model = "A = Random\nB = False\nC = False\nB* = A\nC* = B and A\n@steps %d\n" % steps
rows = {'A': 'A', 'B': 'B', 'C': 'C', 'X': 'B & !C'}
cells = len(rows) * (steps + 1)
work = tempfile.TemporaryDirectory()
path = os.path.join(work.name, 'tiny.bn')
open(path, 'w').write(model)

exact = {}
def exact_cells(scheme):
    if scheme not in exact:
        table = {}
        for name, formula in rows.items():
            out = subprocess.run([exact_reach, path, '--scheme', scheme, '--noise', str(q),
                                  '--psi', formula, '--to', str(steps), '--each-step'],
                                 capture_output=True, text=True, check=True).stdout
            for line in out.splitlines():
                t, p = line.split()
                table[(int(t), name)] = float(p)
        exact[scheme] = table
    return exact[scheme]

def runs(scheme, delta, conf, max_samples=None):
    """Per seed: the cells outside the written bands, and outside ±delta."""
    truth = exact_cells(scheme)
    for seed in range(1, repeats + 1):
        args = [smc, 'timecourse', path, '--delta', str(delta), '--confidence', str(conf),
                '--seed', str(seed), '--noise', str(q), '--scheme', scheme,
                '--observe', 'X=B & !C']
        if max_samples:
            args += ['--max-samples', str(max_samples)]
        ran = subprocess.run(args, capture_output=True, text=True)
        assert ran.returncode == (3 if max_samples else 0), (args, ran.returncode, ran.stderr)
        written = plain = 0
        for line in ran.stdout.splitlines()[1:]:
            t, node, p, lo, hi = line.split(',')
            e = truth[(int(t), node)]
            written += not float(lo) <= e <= float(hi)
            plain += abs(float(p) - e) > delta
        yield written, plain

print('| scheme | D | C | samples per run | runs with a cell outside (of %d) | miss rate | allowed (1 - C) | most cells missed in a run |' % repeats)
print('|---|---|---|---|---|---|---|---|')
for scheme, delta, conf in [('sync', 0.05, 0.9), ('sync', 0.05, 0.95), ('sync', 0.1, 0.8),
                            ('sync', 0.02, 0.9), ('async', 0.05, 0.9)]:
    alpha = 1 - conf
    n = math.ceil(math.log(2 * cells / alpha) / (2 * delta ** 2))
    got = [w for w, _ in runs(scheme, delta, conf)]
    bad = sum(w > 0 for w in got)
    print('| %s | %g | %g | %d (K = %d) | %d | %.3f | %.2f | %d |'
          % (scheme, delta, conf, n, cells, bad, bad / repeats, alpha, max(got)))
print()
print('| scheme | D | C | --max-samples n | half-width written | runs outside the written bands (of %d) | miss rate | allowed (1 - C) | runs outside ±D |' % repeats)
print('|---|---|---|---|---|---|---|---|---|')
for scheme, delta, conf, cap in [('sync', 0.05, 0.95, 50), ('sync', 0.05, 0.95, 100),
                                 ('sync', 0.05, 0.9, 600), ('sync', 0.1, 0.8, 116),
                                 ('async', 0.05, 0.95, 50), ('async', 0.05, 0.9, 600)]:
    alpha = 1 - conf
    half = math.sqrt(math.log(2 * cells / alpha) / (2 * cap))
    got = list(runs(scheme, delta, conf, cap))
    bad = sum(w > 0 for w, _ in got)
    plain = sum(p > 0 for _, p in got)
    print('| %s | %g | %g | %d | %.4f | %d | %.3f | %.2f | %d (%.2f) |'
          % (scheme, delta, conf, cap, min(half, 1), bad, bad / repeats, alpha, plain,
             plain / repeats))
