# Runs a parsed model for a number of steps under one of three update
# schemes, with optional per-node noise, and returns the visited states.
#
#   sync    every node is computed from the previous state;
#   async   every step updates each node once, in a fresh random order,
#           each update seeing the values already changed in this step;
#   single  every step updates one node, chosen uniformly among all nodes.
# Noise: after the update of a step, each node with a flip probability p
# is negated with probability p, independently of the other nodes.
#
# The random draws, in the order they are made, fix the whole run for a
# seed; the C++ engine makes exactly the same draws, so that both write
# the same trace byte for byte. This order is therefore a contract:
#
# Generator: CPython's Mersenne Twister (MT19937), random.Random(seed), or
# the C class _random.Random it is built on. An int seed >= 0 is split
# into 32-bit words, least significant first, and given to init_by_array
# (seed 0: the key [0]). Draws, with u() = the next 32-bit output:
#   getrandbits(k), 1 <= k <= 32:  u() >> (32 - k)
#   random():                      a = u() >> 5, b = u() >> 6,
#                                  (a * 67108864 + b) / 2**53
#   randbelow(m), m >= 1:          k = m.bit_length(); r = getrandbits(k)
#                                  until r < m (so randbelow(1) still
#                                  draws: getrandbits(1) until it is 0)
# Order:
# 0. With a table of start states (a file of two or more, --init-file;
#    model.starts), one random() first: it chooses the row
#    (conditions.start_row), and the table's nodes start at its values;
# 1. Step 0: for each node in column order whose initial value is Random,
#    getrandbits(1); the node starts True when it is 1 (a fixed node draws
#    its bit too, and starts at its fixed value).
# 2. Each step 1..steps, first the scheme's draws:
#    sync    none;
#    async   one Fisher-Yates shuffle of the order list, which starts as
#            [0, 1, ..., n-1] before step 1 and keeps its shuffled state
#            from step to step: for i = n-1 down to 1, j = randbelow(i+1),
#            swap order[i] and order[j]; then the nodes are updated in
#            that order, in place;
#    single  i = randbelow(n) (n: number of nodes, with or without a
#            rule), and node i is updated;
#    then the noise draws: for each node with p > 0, in node order,
#    random() < p negates it (p = 1 still draws; p = 0 draws nothing; a
#    fixed node draws and is never negated).
# The generator needs only random() and getrandbits(k), which both the C
# class of _random and random.Random provide.

SCHEMES = ("sync", "async", "single")


def randbelow(rng, n):
    """A uniform integer in [0, n) for n >= 1, by rejection sampling on
    getrandbits (the method of random.Random._randbelow)."""
    k = n.bit_length()
    r = rng.getrandbits(k)
    while r >= n:
        r = rng.getrandbits(k)
    return r


def shuffle(rng, items):
    """Shuffles a list in place (Fisher-Yates, Knuth vol. 2, Algorithm P)."""
    for i in range(len(items) - 1, 0, -1):
        j = randbelow(rng, i + 1)
        items[i], items[j] = items[j], items[i]


def initial_state(model, rng, fixed=None):
    """The state of step 0: the initial values, Random ones drawn, then
    the fixed nodes (a dict from index to value) at their values."""
    table = getattr(model, "starts", None)
    row = None
    if table is not None:
        from .conditions import start_row
        row = table[1][start_row(table, rng.random())]
    state = [rng.getrandbits(1) == 1 if v is None else v
             for v in model.initial]
    if row is not None:
        for c, i in enumerate(table[0]):
            state[i] = row[c]
    if fixed:
        for i, v in fixed.items():
            state[i] = v
    return state


def simulate(model, steps, scheme, flips, rng, fixed=None):
    """Returns the states of steps 0 to steps, each a tuple of bools.
    flips is a list of (node index, probability) for the noisy nodes;
    fixed a dict from the index of every fixed node to its value (its rule
    is already that constant): such a node's noise draws are made and
    ignored."""
    state = initial_state(model, rng, fixed)
    held = fixed or {}
    states = [tuple(state)]
    rand = rng.random
    if scheme == "sync":
        step = model.sync_step()
        current = states[0]
        for _ in range(steps):
            current = step(current)
            if flips:
                current = list(current)
                for i, p in flips:
                    if rand() < p and i not in held:
                        current[i] = not current[i]
                current = tuple(current)
            states.append(current)
        return states
    functions = model.node_functions()
    n = len(functions)
    order = list(range(n))
    for _ in range(steps):
        if scheme == "async":
            shuffle(rng, order)
            for i in order:
                f = functions[i]
                if f is not None:
                    state[i] = f(state)
        else:
            i = randbelow(rng, n)
            f = functions[i]
            if f is not None:
                state[i] = f(state)
        for i, p in flips:
            if rand() < p and i not in held:
                state[i] = not state[i]
        states.append(tuple(state))
    return states
