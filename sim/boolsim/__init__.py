# boolsim: the bundled Boolean-network simulator. A model script hands its
# model to main(), which implements the simulator's side of the driver's
# protocol:
#
#     python model.py <trace> [seed]
#
# writes the run's trace to <trace> and exits 0; any failure (a bad model
# or arguments, a bad seed, an unwritable trace) writes one line to
# standard error and exits 1. With a seed the run is reproducible; without
# one it draws fresh randomness from the operating system. The model is a
# model file (main(file="model.bn"), read by load()) or a rule text
# (main(rules, steps, scheme, noise)), with study conditions init= and fix=
# (conditions.py); `python -m boolsim MODEL TRACE [SEED]` runs a model
# file without a script (__main__.py).
#
# Every sample of the driver starts a new interpreter, so this package
# imports nothing beyond what the interpreter has loaded at start-up and
# the C generator of _random (random itself pulls in several modules); the
# readers of other formats are imported only when a file needs them.

import os
import sys

from . import bnfile as _bnfile
from . import conditions as _conditions
from . import rules as _rules
from . import schemes as _schemes
from . import trace as _trace

try:
    from _random import Random as _Random
except ImportError:  # an interpreter without CPython's accelerator module
    from random import Random as _Random

__all__ = ["main", "run", "parse", "simulate", "load"]

parse = _rules.parse
simulate = _schemes.simulate

# main()'s rules when none are given: the model comes from a file.
_NO_RULES = object()


def _is_number(x):
    return isinstance(x, (int, float)) and not isinstance(x, bool)


def _read(path):
    """The file's text, or (None, reason). Plain os calls, as in trace."""
    try:
        fd = os.open(path, os.O_RDONLY)
    except OSError as e:
        return None, e.strerror or str(e)
    chunks = []
    try:
        while True:
            chunk = os.read(fd, 1 << 20)
            if not chunk:
                break
            chunks.append(chunk)
    except OSError as e:
        return None, e.strerror or str(e)
    finally:
        os.close(fd)
    return b"".join(chunks), None


def _format(path, text):
    """The reader for a file: "bn", "bnet", "boolnet" or "sbml". By suffix
    (.bn, .bnet, .sbml, .xml); any other file by its first line that is
    neither blank nor a comment: XML (its first character '<') is SBML, a
    header whose first word is 'targets' (as in 'targets, factors') is
    BoolNet's text format, anything else a .bn file. smc chooses its reader
    by the same rule."""
    for suffix, kind in ((".bn", "bn"), (".bnet", "bnet"), (".sbml", "sbml"),
                         (".xml", "sbml")):
        if path.endswith(suffix):
            return kind
    for line in text.split("\n"):
        body = _rules.strip_comment(line).strip(_rules.BLANKS)
        if body:
            if body.startswith("<"):
                return "sbml"
            first = body.split(",", 1)[0].strip(_rules.BLANKS)
            return "boolnet" if first.lower() == "targets" else "bn"
    return "bn"


def _no_sbml(path):
    return ("boolsim cannot read SBML-qual (that needs libSBML): convert the "
            "model with 'smc convert %s MODEL.bn' and run the .bn file" % path)


MAX_CHAIN = 64


def _same(a, b):
    """Whether the paths a and b name one file (or are one text)."""
    if a == b:
        return True
    try:
        return os.path.samefile(a, b)
    except OSError:
        return False


def _load(path, chain):
    """load() of one file; chain: the settings files whose @model lines
    led here, the outermost first (empty for the file given)."""
    data, reason = _read(path)
    if data is None:
        return None, None, (0, "cannot read the model: %s" % reason)
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        return None, None, (data[:e.start].count(b"\n") + 1,
                            "the file is not UTF-8 text")
    kind = _format(path, text)
    if kind == "sbml":
        return None, None, (0, _no_sbml(path))
    if kind == "bn":
        model, settings, error = _bnfile.parse(text)
        if error is None and settings.init_file is not None:
            settings.init_path = os.path.join(os.path.dirname(path),
                                              settings.init_file)
        if error is not None or settings.model is None:
            return model, settings, error
        return _follow(path, settings, chain + [path])
    from . import boolnet
    model, error = boolnet.parse(text, kind == "boolnet")
    if error is not None:
        return None, None, error
    return model, _bnfile.Settings(), None


def _follow(path, settings, chain):
    """The model that the settings-only file path names with @model (its
    path relative to path's folder), with the file's settings over the
    model's own: @steps and @scheme each, and any @noise replaces all of
    the model's rates. An error in the named file is reported on the
    @model line, with the named file's path and line."""
    where = settings.line["@model"]
    named = os.path.join(os.path.dirname(path), settings.model)
    for k, earlier in enumerate(chain):
        if _same(earlier, named):
            which = ("this file" if k + 1 == len(chain) else
                     "the file %s that led here" % earlier)
            return None, None, (where, "@model names %s, which is %s: a "
                                "loop of @model files" % (named, which))
    if len(chain) > MAX_CHAIN:
        return None, None, (where, "more than %d settings files in a chain "
                            "of @model" % MAX_CHAIN)
    model, own, error = _load(named, chain)
    if error is not None:
        line, message = error
        prefix = "%s:%d: " % (named, line) if line else "%s: " % named
        return None, None, (where, prefix + message)
    errors = [(line, "noise names '%s', which is not a node" % node)
              for node, line in settings.node_line.items()
              if node not in model.index]
    errors += [(line, "@fix names '%s', which is not a node" % node)
               for node, line in settings.fix_line.items()
               if node not in model.index]
    errors += [(line, "initial value for '%s', which is not a node" % node)
               for node, line in settings.init_line.items()
               if node not in model.index]
    if errors:
        return None, None, min(errors)
    for name in ("steps", "scheme"):
        if getattr(settings, name) is not None:
            setattr(own, name, getattr(settings, name))
    if settings.noise is not None or settings.node_noise:
        own.noise, own.node_noise = settings.noise, dict(settings.node_noise)
    own.fix.update(settings.fix)
    own.init.update(settings.init)
    if settings.init_file is not None:
        own.init_file = settings.init_file
        own.init_path = settings.init_path
    return model, own, None


def load(path):
    """Reads a model file, choosing its reader by _format(). Returns
    (model, settings, None), or (None, None, (line, message)) where line
    0 means no single line. model is a rules.Model (names, initial, rules,
    value_line, rule_line); settings a bnfile.Settings (steps, scheme,
    noise, node_noise), all unset for formats that carry none. A .bn file
    with @model gives the model of the file it names, with its settings
    (see _follow). SBML-qual files are refused: reading them needs
    libSBML; smc converts them to .bn."""
    return _load(path, [])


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
        if not _is_number(p) or not 0 <= p <= 1:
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


def _check_steps(steps):
    if not isinstance(steps, int) or isinstance(steps, bool) or steps < 0:
        return ("steps must be a whole number 0 or greater, not %r"
                % (steps,))
    return None


def _check_scheme(scheme):
    if scheme not in _schemes.SCHEMES:
        return ("unknown update scheme %r (use sync, async or single)"
                % (scheme,))
    return None


def _from_rules(rules, steps, scheme, noise, init=None, fix=None):
    """The run of a rule text: (model, steps, scheme, flips, fixed, None)
    or (None, ..., message without the program's name)."""
    if not isinstance(rules, str):
        return None, None, None, None, None, "the rules must be a string"
    model, error = _rules.parse(rules)
    if error is not None:
        line, message = error
        where = "rules line %d: " % line if line else "rules: "
        return None, None, None, None, None, where + message
    scheme = "sync" if scheme is None else scheme
    noise = 0.0 if noise is None else noise
    error = _check_steps(steps) or _check_scheme(scheme)
    if error is not None:
        return None, None, None, None, None, error
    fixed, error = _conditions.apply(model, None, init, fix, "the rules")
    if error is not None:
        return None, None, None, None, None, error
    flips, error = _flips(model, noise)
    return model, steps, scheme, flips, fixed, error


def _from_file(path, steps, scheme, noise, init=None, fix=None,
               init_file=None):
    """The run of a model file, the keyword arguments overriding its
    settings (noise replaces the global and every per-node rate; init and
    fix go over the file's initial values and fixes): (model, steps,
    scheme, flips, fixed, None) or (None, ..., message)."""
    run = _file_run(path, steps, scheme, noise)
    if run[-1] is not None:
        return run[:4] + (None, run[-1])
    model, steps, scheme, flips, settings, _ = run
    fixed, error = _conditions.apply(model, settings, init, fix, path,
                                     init_file)
    return model, steps, scheme, flips, fixed, error


def _file_run(path, steps, scheme, noise):
    """_from_file() before the conditions, with the file's settings in
    place of fixed."""
    model, settings, error = load(path)
    if error is not None:
        line, message = error
        where = "%s:%d: " % (path, line) if line else "%s: " % path
        return None, None, None, None, None, where + message
    if steps is None:
        steps = settings.steps
        if steps is None:
            return None, None, None, None, None, (
                "%s: the model sets no horizon: add '@steps N'" % path)
    if scheme is None:
        scheme = settings.scheme or "sync"
    error = _check_steps(steps) or _check_scheme(scheme)
    if error is not None:
        return None, None, None, None, None, error
    if noise is None:
        return model, steps, scheme, settings.flip_rates(model), settings, None
    flips, error = _flips(model, noise)
    return model, steps, scheme, flips, settings, error


def _beside(argv, file):
    """A model file named by a script: relative to the folder of the
    script's real path."""
    if not isinstance(file, str) or os.path.isabs(file):
        return file
    script = argv[0] if argv and argv[0] else ""
    folder = os.path.dirname(os.path.realpath(script)) if script else ""
    return os.path.join(folder, file) if folder else file


def execute(prog, trace, seed_text, model_args, path=None):
    """Runs one model and writes its trace: the shared part of run() and
    the module's command line. model_args is (rules, steps, scheme, noise)
    for a rule text, or (steps, scheme, noise) overrides with path, the
    model file. Returns (exit status, error line or None)."""
    seed = None
    if seed_text is not None:
        seed = _seed(seed_text)
        if seed is None:
            return 1, ("%s: bad seed '%s': expected a decimal integer "
                       "0 or greater" % (prog, seed_text))
    if path is None:
        model, steps, scheme, flips, fixed, error = _from_rules(*model_args)
    else:
        model, steps, scheme, flips, fixed, error = _from_file(path,
                                                               *model_args)
    if error is not None:
        return 1, "%s: %s" % (prog, error)
    rng = _Random() if seed is None else _Random(seed)
    states = _schemes.simulate(model, steps, scheme, flips, rng, fixed)
    error = _trace.write(trace, _trace.render(model.names, states))
    if error is not None:
        return 1, "%s: cannot write trace '%s': %s" % (prog, trace, error)
    return 0, None


def run(argv, rules=_NO_RULES, steps=None, scheme=None, noise=None,
        file=None, init=None, fix=None):
    """Does everything main() does but returns (exit status, error line or
    None) instead of exiting; argv is the script's command line."""
    prog = os.path.basename(argv[0]) if argv and argv[0] else "boolsim"
    if len(argv) not in (2, 3):
        return 1, "usage: %s <trace> [seed]" % prog
    seed = argv[2] if len(argv) == 3 else None
    if rules is not _NO_RULES:
        if file is not None:
            return 1, "%s: give the rules or a file, not both" % prog
        return execute(prog, argv[1], seed,
                       (rules, steps, scheme, noise, init, fix))
    if file is None:
        file = "model.bn"
    if not isinstance(file, str):
        return 1, "%s: the file must be a path, not %r" % (prog, file)
    return execute(prog, argv[1], seed, (steps, scheme, noise, init, fix),
                   _beside(argv, file))


def finish(status, message):
    """Writes the error line, if any, and ends the process."""
    if message is not None:
        try:
            sys.stderr.write(message.replace("\n", " ") + "\n")
            sys.stderr.flush()
        except (OSError, ValueError, AttributeError):
            pass
    sys.exit(status)


def guarded(function, *args, **kwargs):
    """Calls function (returning (status, message)), turning an interrupt
    or a fault of boolsim itself into one error line."""
    try:
        return function(*args, **kwargs)
    except KeyboardInterrupt:
        return 1, "boolsim: interrupted"
    except Exception as e:  # a fault of boolsim itself: still one line
        return 1, "boolsim: internal error: %s: %s" % (type(e).__name__, e)


def main(rules=_NO_RULES, steps=None, scheme=None, noise=None, file=None,
         init=None, fix=None):
    """Runs the model on the script's command line and exits: status 0
    when the trace is written, else one line on standard error and status
    1. The model is the rule text rules, or the model file file (read by
    load(); a relative path is found beside the script; without either,
    "model.bn"). steps is the horizon (the trace holds steps 0 to steps);
    scheme is "sync", "async" or "single"; noise is one flip probability
    per step for every node, or a dict from node names to their flip
    probabilities. With a rule text, scheme and noise default to "sync"
    and 0; with a file, each given overrides the file's setting. init and
    fix are study conditions (conditions.py), each a text "NODE=VALUE,..."
    as smc's --init and --fix take it, a list of such texts, or a dict
    from node names to values: init sets initial values (0, 1 or random;
    "*": "random" for every node), fix fixes nodes at 0 or 1 (knock-outs
    and over-expressions), over the file's own."""
    finish(*guarded(run, sys.argv, rules, steps, scheme, noise, file, init,
                    fix))
