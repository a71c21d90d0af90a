# boolsim: the bundled Boolean-network simulator. A model script holds its
# rule text and hands it to main(), which implements the simulator's side
# of the driver's protocol:
#
#     python model.py <trace> [seed]
#
# writes the run's trace to <trace> and exits 0; any failure (bad rules or
# arguments, a bad seed, an unwritable trace) writes one line to standard
# error and exits 1. With a seed the run is reproducible; without one it
# draws fresh randomness from the operating system.
#
# Every sample of the driver starts a new interpreter, so this package
# imports nothing beyond what the interpreter has loaded at start-up and
# the C generator of _random (random itself pulls in several modules).

import os
import sys

from . import rules as _rules
from . import schemes as _schemes
from . import trace as _trace

try:
    from _random import Random as _Random
except ImportError:  # an interpreter without CPython's accelerator module
    from random import Random as _Random

__all__ = ["main", "run", "parse", "simulate"]

parse = _rules.parse
simulate = _schemes.simulate


def _isNumber(x):
    return isinstance(x, (int, float)) and not isinstance(x, bool)


def _flips(model, noise):
    """Turns the noise argument (one probability for every node, or a dict
    from node name to probability) into (index, probability) pairs for the
    noisy nodes. Returns (pairs, None) or (None, message)."""
    if isinstance(noise, dict):
        items = list(noise.items())
    else:
        items = [(name, noise) for name in model.names]
    pairs = []
    for name, p in items:
        if name not in model.index:
            return None, "noise names %r, which is not a node" % (name,)
        if not _isNumber(p) or not 0 <= p <= 1:
            return None, ("noise for '%s' must be a probability from 0 to "
                          "1, not %r" % (name, p))
        if p > 0:
            pairs.append((model.index[name], p))
    pairs.sort()
    return pairs, None


def _seed(text):
    if not (text.isascii() and text.isdigit()):
        return None
    try:
        return int(text)
    except ValueError:  # beyond the interpreter's limit on digits
        return None


def run(argv, rules, steps, scheme="sync", noise=0.0):
    """Does everything main() does but returns (exit status, error line or
    None) instead of exiting; argv is the script's command line."""
    prog = os.path.basename(argv[0]) if argv and argv[0] else "boolsim"
    if len(argv) not in (2, 3):
        return 1, "usage: %s <trace> [seed]" % prog
    seed = None
    if len(argv) == 3:
        seed = _seed(argv[2])
        if seed is None:
            return 1, ("%s: bad seed '%s': expected a decimal integer "
                       "0 or greater" % (prog, argv[2]))
    if not isinstance(rules, str):
        return 1, "%s: the rules must be a string" % prog
    model, error = _rules.parse(rules)
    if error is not None:
        line, message = error
        where = "rules line %d: " % line if line else "rules: "
        return 1, "%s: %s%s" % (prog, where, message)
    if not isinstance(steps, int) or isinstance(steps, bool) or steps < 0:
        return 1, ("%s: steps must be a whole number 0 or greater, not %r"
                   % (prog, steps))
    if scheme not in _schemes.SCHEMES:
        return 1, ("%s: unknown update scheme %r (use sync, async or "
                   "single)" % (prog, scheme))
    flips, error = _flips(model, noise)
    if error is not None:
        return 1, "%s: %s" % (prog, error)
    rng = _Random() if seed is None else _Random(seed)
    states = _schemes.simulate(model, steps, scheme, flips, rng)
    error = _trace.write(argv[1], _trace.render(model.names, states))
    if error is not None:
        return 1, "%s: cannot write trace '%s': %s" % (prog, argv[1], error)
    return 0, None


def main(rules, steps, scheme="sync", noise=0.0):
    """Runs the model on the script's command line and exits: status 0
    when the trace is written, else one line on standard error and status
    1. steps is the horizon (the trace holds steps 0 to steps); scheme is
    "sync", "async" or "single"; noise is one flip probability per step for
    every node, or a dict from node names to their flip probabilities."""
    try:
        status, message = run(sys.argv, rules, steps, scheme, noise)
    except KeyboardInterrupt:
        status, message = 1, "boolsim: interrupted"
    except Exception as e:  # a fault of boolsim itself: still one line
        status, message = 1, "boolsim: internal error: %s: %s" % (
            type(e).__name__, e)
    if message is not None:
        try:
            sys.stderr.write(message.replace("\n", " ") + "\n")
            sys.stderr.flush()
        except (OSError, ValueError, AttributeError):
            pass
    sys.exit(status)
