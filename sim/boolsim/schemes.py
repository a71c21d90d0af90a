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
# The generator needs only random() and getrandbits(k), which both the C
# Mersenne Twister of _random and random.Random provide; the draws happen
# in a fixed order (initial Random values in node order, then per step the
# scheme's draws, then the noise draws in node order), so a seed fixes the
# whole run.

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


def initialState(model, rng):
    return [rng.getrandbits(1) == 1 if v is None else v
            for v in model.initial]


def simulate(model, steps, scheme, flips, rng):
    """Returns the states of steps 0 to steps, each a tuple of bools.
    flips is a list of (node index, probability) for the noisy nodes."""
    state = initialState(model, rng)
    states = [tuple(state)]
    rand = rng.random
    if scheme == "sync":
        step = model.syncStep()
        current = states[0]
        for _ in range(steps):
            current = step(current)
            if flips:
                current = list(current)
                for i, p in flips:
                    if rand() < p:
                        current[i] = not current[i]
                current = tuple(current)
            states.append(current)
        return states
    functions = model.nodeFunctions()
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
            if rand() < p:
                state[i] = not state[i]
        states.append(tuple(state))
    return states
