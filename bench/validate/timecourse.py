#!/usr/bin/env python3
# The simultaneous coverage of `smc timecourse`: the whole time course of a
# network whose cell probabilities are known exactly (the tiny network under
# the sync scheme with noise 0.1, computed by enumerating its Markov chain)
# is repeated with seeds 1..R, and a run counts as a miss when any of its
# cells lies outside its interval. With the samples of Hoeffding's bound and
# the union bound over the K cells, the miss rate must stay below 1 - C;
# the contrast rows stop each run at the sample count of one cell alone
# (K = 1, --max-samples), which promises nothing for all cells at once.
# Usage: timecourse.py SMC [REPEATS]; prints a Markdown table.
import math, subprocess, sys, tempfile, os

smc = sys.argv[1]
repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 200
steps, q = 12, 0.1
model = "A = Random\nB = False\nC = False\nB* = A\nC* = B and A\n@steps %d\n" % steps

def rule(i, s):
    return s[0] if i < 2 else s[1] & s[0]

dist = {(0, 0, 0): 0.5, (1, 0, 0): 0.5}
exact = []
for t in range(steps + 1):
    exact.append({'A': sum(p for s, p in dist.items() if s[0]),
                  'B': sum(p for s, p in dist.items() if s[1]),
                  'C': sum(p for s, p in dist.items() if s[2]),
                  'X': sum(p for s, p in dist.items() if s[1] and not s[2])})
    nxt = {}
    for s, p in dist.items():
        u = tuple(rule(i, s) for i in range(3))
        for f in range(8):
            flips = [(f >> k) & 1 for k in range(3)]
            pn = 1.0
            for b in flips:
                pn *= q if b else 1 - q
            n = tuple(v ^ b for v, b in zip(u, flips))
            nxt[n] = nxt.get(n, 0) + p * pn
    dist = nxt
cells = 4 * (steps + 1)

def misses(delta, conf, max_samples=None):
    bad, worst_cells = 0, 0
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, 'tiny.bn')
        open(path, 'w').write(model)
        for seed in range(1, repeats + 1):
            args = [smc, 'timecourse', path, '--delta', str(delta), '--confidence', str(conf),
                    '--seed', str(seed), '--noise', str(q), '--observe', 'X=B & !C']
            if max_samples:
                args += ['--max-samples', str(max_samples)]
            out = subprocess.run(args, capture_output=True, text=True).stdout.splitlines()[1:]
            missed = 0
            for line in out:
                t, node, p, lo, hi = line.split(',')
                if not float(lo) <= exact[int(t)][node] <= float(hi):
                    missed += 1
            bad += missed > 0
            worst_cells = max(worst_cells, missed)
    return bad, worst_cells

print('| D | C | samples per run | runs with a cell outside (of %d) | miss rate | allowed (1 - C) | most cells missed in a run |' % repeats)
print('|---|---|---|---|---|---|---|')
for delta, conf in [(0.05, 0.9), (0.05, 0.95), (0.1, 0.8), (0.02, 0.9)]:
    alpha = 1 - conf
    n = math.ceil(math.log(2 * cells / alpha) / (2 * delta ** 2))
    bad, worst = misses(delta, conf)
    print('| %g | %g | %d (K = %d) | %d | %.3f | %.2f | %d |' % (delta, conf, n, cells, bad, bad / repeats, alpha, worst))
for delta, conf in [(0.05, 0.9), (0.1, 0.8)]:
    alpha = 1 - conf
    n1 = math.ceil(math.log(2 / alpha) / (2 * delta ** 2))
    bad, worst = misses(delta, conf, n1)
    print('| %g | %g | %d (one cell\'s count, K = 1) | %d | %.3f | %.2f | %d |' % (delta, conf, n1, bad, bad / repeats, alpha, worst))
