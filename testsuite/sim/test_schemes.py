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


if __name__ == "__main__":
    unittest.main()
