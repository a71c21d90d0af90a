# Tests of the update schemes and of noise: synchronous next states of
# known networks, reproducibility with a seed, one update per node per
# asynchronous step, one node per single step, and the flip rates of noise.
#
# Every statistical check below runs on fixed seeds, so its outcome never
# changes between runs; its bounds are also wide enough (6
# standard deviations) that it would pass on fresh randomness with
# probability above 1 - 10^-6.
import random
import unittest

import support
from boolsim import rules, schemes


def parse(text):
    model, error = rules.parse(text)
    assert error is None, error
    return model


def bits(text):
    return tuple(c == "1" for c in text)


REPRESSILATOR = parse("A = True\nB = False\nC = False\n"
                      "A* = not C\nB* = not A\nC* = not B\n")
CELLCYCLE = support.example_model("cellcycle.bn")[0]
TOGGLES = parse("A = False\nB = False\nC = False\nD = False\n"
                "A* = not A\nB* = not B\nC* = not C\nD* = not D\n")

# Synchronous transitions worked out by hand from the rules; the cell-cycle
# states list CycD Rb E2F CycE CycA p27 Cdc20 Cdh1 UbcH10 CycB.
SYNC = [
    (REPRESSILATOR, "100", "101", "each node reads the previous state"),
    (REPRESSILATOR, "101", "001", "second step of the repressilator"),
    (CELLCYCLE, "0100010100", "0100010100",
     "quiescent state without CycD is stable (Faure et al. 2006)"),
    (CELLCYCLE, "1000100011", "1000101011",
     "CycB activates Cdc20; CycA persists while Cdh1 is off"),
    (CELLCYCLE, "1100010100", "1000000100",
     "CycD switches off Rb and p27 at once"),
]


class Sync(unittest.TestCase):

    def test_next_states(self):
        for model, before, after, why in SYNC:
            with self.subTest(why=why):
                self.assertEqual(model.sync_step()(bits(before)), bits(after))

    def test_cell_cycle_attractor(self):
        # With CycD on, synchronous updating from the quiescent state
        # reaches the cyclic attractor of 7 states.
        step = CELLCYCLE.sync_step()
        state = bits("1100010100")
        seen = {}
        while state not in seen:
            seen[state] = len(seen)
            state = step(state)
        self.assertEqual(len(seen) - seen[state], 7)

    def test_run_starts_with_initial_values(self):
        states = schemes.simulate(REPRESSILATOR, 3, "sync", [],
                                  random.Random(1))
        self.assertEqual(states, [bits("100"), bits("101"), bits("001"),
                                  bits("011")])


class Seeds(unittest.TestCase):
    MODEL = parse("".join("N%d = Random\n" % i for i in range(8)) +
                  "".join("N%d* = N%d or not N%d\n"
                          % (i, (i + 1) % 8, (i + 3) % 8)
                          for i in range(8)))

    def test_same_seed_same_run(self):
        for scheme in schemes.SCHEMES:
            with self.subTest(scheme=scheme):
                flips = [(0, 0.3), (5, 0.1)]
                a = schemes.simulate(self.MODEL, 50, scheme, flips,
                                     random.Random(7))
                b = schemes.simulate(self.MODEL, 50, scheme, flips,
                                     random.Random(7))
                self.assertEqual(a, b)
                self.assertEqual(len(a), 51)

    def test_seeds_differ(self):
        # Eight Random initial values: 30 seeds all giving one run would
        # need the same eight bits thirty times.
        for scheme in schemes.SCHEMES:
            with self.subTest(scheme=scheme):
                runs = {tuple(schemes.simulate(self.MODEL, 20, scheme, [],
                                               random.Random(s)))
                        for s in range(30)}
                self.assertGreater(len(runs), 1)

    def test_random_initial_values_are_fair(self):
        model = parse("A = Random\n")
        ones = sum(schemes.simulate(model, 0, "sync", [],
                                    random.Random(s))[0][0]
                   for s in range(4000))
        self.assertLess(abs(ones - 2000), 190)  # sd 31.6


class Async(unittest.TestCase):

    def test_every_node_updated_once_per_step(self):
        # Each node negates itself: updated once, it flips; twice or never,
        # it would not.
        for seed in range(20):
            states = schemes.simulate(TOGGLES, 30, "async", [],
                                      random.Random(seed))
            for t, state in enumerate(states):
                self.assertEqual(state, (t % 2 == 1,) * 4, (seed, t))

    def test_updates_see_latest_values(self):
        # B copies A, A negates itself: B reads the new A when A comes
        # first in the step's order and the old A otherwise. Both orders
        # occur over 100 seeds, and nothing else does.
        model = parse("A = False\nB = False\nA* = not A\nB* = A\n")
        seen = set()
        for seed in range(100):
            seen.add(schemes.simulate(model, 1, "async", [],
                                      random.Random(seed))[1])
        self.assertEqual(seen, {(True, True), (True, False)})

    def test_orders_are_uniform(self):
        counts = {}
        rng = random.Random(3)
        for _ in range(6000):
            order = [0, 1, 2]
            schemes.shuffle(rng, order)
            counts[tuple(order)] = counts.get(tuple(order), 0) + 1
        self.assertEqual(len(counts), 6)
        for order, n in counts.items():
            self.assertLess(abs(n - 1000), 175, order)  # sd 28.9


class Single(unittest.TestCase):

    def test_one_node_per_step(self):
        chosen = [0, 0, 0, 0]
        states = schemes.simulate(TOGGLES, 4000, "single", [],
                                  random.Random(5))
        for before, after in zip(states, states[1:]):
            changed = [i for i in range(4) if before[i] != after[i]]
            self.assertEqual(len(changed), 1)
            chosen[changed[0]] += 1
        for n in chosen:
            self.assertLess(abs(n - 1000), 165)  # sd 27.4

    def test_node_without_rule_may_be_chosen(self):
        # A has no rule; a step that picks it changes nothing.
        model = parse("A = False\nB = False\nB* = not B\n")
        states = schemes.simulate(model, 2000, "single", [],
                                  random.Random(9))
        still = sum(a == b for a, b in zip(states, states[1:]))
        self.assertLess(abs(still - 1000), 135)  # sd 22.4
        self.assertTrue(all(not s[0] for s in states))


class Noise(unittest.TestCase):
    STILL = parse("A = False\nB = True\nC = False\n")

    def test_certain_and_no_flips(self):
        for scheme in schemes.SCHEMES:
            with self.subTest(scheme=scheme):
                states = schemes.simulate(self.STILL, 10, scheme,
                                          [(0, 1.0), (2, 1.0)],
                                          random.Random(2))
                for t, s in enumerate(states):
                    self.assertEqual(s, (t % 2 == 1, True, t % 2 == 1))

    def test_flip_rate(self):
        for scheme in schemes.SCHEMES:
            with self.subTest(scheme=scheme):
                states = schemes.simulate(self.STILL, 10000, scheme,
                                          [(1, 0.1)], random.Random(4))
                flips = sum(a[1] != b[1] for a, b in zip(states, states[1:]))
                self.assertLess(abs(flips - 1000), 180)  # sd 30
                self.assertTrue(all(not s[0] and not s[2] for s in states))

    def test_noise_after_update(self):
        # A copies B and B is held at False by its rule; noise on A with
        # probability 1 makes A True after every synchronous step.
        model = parse("A = False\nB = False\nA* = B\nB* = False\n")
        states = schemes.simulate(model, 5, "sync", [(0, 1.0)],
                                  random.Random(1))
        self.assertEqual([s[0] for s in states[1:]], [True] * 5)


class Randbelow(unittest.TestCase):

    def test_range(self):
        rng = random.Random(11)
        for n in (1, 2, 3, 7, 8, 9, 100):
            values = {schemes.randbelow(rng, n) for _ in range(60 * n)}
            self.assertEqual(values, set(range(n)), n)


class MT19937:
    """The Mersenne Twister written from its paper (Matsumoto and
    Nishimura, ACM TOMACS 8(1), 1998; init_by_array of their mt19937ar.c),
    seeded as the draw contract in schemes.py says: nothing of Python's
    generator is used, so this checks that the contract is complete."""
    N, M = 624, 397

    def __init__(self, seed):
        key = []
        while True:
            key.append(seed & 0xffffffff)
            seed >>= 32
            if not seed:
                break
        mt = [19650218]
        for i in range(1, self.N):
            mt.append((1812433253 * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i)
                      & 0xffffffff)
        i, j = 1, 0
        for _ in range(max(self.N, len(key))):
            mt[i] = ((mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525))
                     + key[j] + j) & 0xffffffff
            i, j = i + 1, j + 1
            if i >= self.N:
                mt[0], i = mt[self.N - 1], 1
            if j >= len(key):
                j = 0
        for _ in range(self.N - 1):
            mt[i] = ((mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941))
                     - i) & 0xffffffff
            i += 1
            if i >= self.N:
                mt[0], i = mt[self.N - 1], 1
        mt[0] = 0x80000000
        self.mt, self.i = mt, self.N

    def u(self):
        mt = self.mt
        if self.i >= self.N:
            for k in range(self.N):
                y = (mt[k] & 0x80000000) | (mt[(k + 1) % self.N] & 0x7fffffff)
                mt[k] = (mt[(k + self.M) % self.N] ^ (y >> 1)
                         ^ (0x9908b0df if y & 1 else 0))
            self.i = 0
        y = mt[self.i]
        self.i += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9d2c5680
        y ^= (y << 15) & 0xefc60000
        return y ^ (y >> 18)

    def getrandbits(self, k):
        return self.u() >> (32 - k)

    def random(self):
        a, b = self.u() >> 5, self.u() >> 6
        return (a * 67108864 + b) / 2 ** 53


def contract_run(model, steps, scheme, flips, rng):
    """A run made by the contract's words alone, on plain lists."""
    n = len(model.names)
    functions = model.node_functions()
    state = [rng.getrandbits(1) == 1 if v is None else v
             for v in model.initial]
    states = [tuple(state)]
    order = list(range(n))

    def below(m):
        k = m.bit_length()
        while True:
            r = rng.getrandbits(k)
            if r < m:
                return r

    for _ in range(steps):
        if scheme == "sync":
            old = list(state)
            for i, f in enumerate(functions):
                if f is not None:
                    state[i] = bool(f(old))
        elif scheme == "async":
            for i in range(n - 1, 0, -1):
                j = below(i + 1)
                order[i], order[j] = order[j], order[i]
            for i in order:
                if functions[i] is not None:
                    state[i] = bool(functions[i](state))
        else:
            i = below(n)
            if functions[i] is not None:
                state[i] = bool(functions[i](state))
        for i, p in flips:
            if rng.random() < p:
                state[i] = not state[i]
        states.append(tuple(state))
    return states


class Contract(unittest.TestCase):

    def test_generator_matches_python(self):
        for seed in (0, 1, 42, 2 ** 32 - 1, 2 ** 32, 2 ** 70 + 5):
            with self.subTest(seed=seed):
                ours, theirs = MT19937(seed), random.Random(seed)
                self.assertEqual([ours.getrandbits(k) for k in
                                  (1, 5, 32, 17) * 5],
                                 [theirs.getrandbits(k) for k in
                                  (1, 5, 32, 17) * 5])
                self.assertEqual([ours.random() for _ in range(5)],
                                 [theirs.random() for _ in range(5)])

    def test_runs_follow_the_documented_order(self):
        one = parse("A = Random\nA* = not A\n")
        for model in (CELLCYCLE, Seeds.MODEL, one):
            last = len(model.names) - 1
            for scheme in schemes.SCHEMES:
                for flips in ([], [(0, 0.2), (last, 1.0)]):
                    for seed in range(12):
                        with self.subTest(model=len(model.names),
                                          scheme=scheme, flips=flips,
                                          seed=seed):
                            self.assertEqual(
                                schemes.simulate(model, 30, scheme, flips,
                                                 random.Random(seed)),
                                contract_run(model, 30, scheme, flips,
                                             MT19937(seed)))


if __name__ == "__main__":
    unittest.main()
