"""smc: statistical model checking of stochastic Boolean networks, from Python.

A thin front end over the studies of the smc command line: every function
runs the study that the smc subcommand of the same name runs, with the same
seed giving the same numbers, and every keyword argument is that
subcommand's option (``max_samples`` is ``--max-samples``), checked as the
command line checks it. A refused value raises ValueError with smc's
message, a file that cannot be read OSError, and Ctrl-C stops a run with
KeyboardInterrupt (no partial result). Sampling releases the GIL.

    import smc
    m = smc.load("examples/cellcycle.bn")
    ko = m.with_conditions(fix={"CycE": 0})
    r = m.check("CycD -> (!CycB U<=40 CycE)", tests=["CHB 0.05 0.9"], seed=42)
    tc = m.timecourse(delta=0.05, confidence=0.95, seed=1)
    smc.plot_timecourse(tc)

Tables are pandas DataFrames whose ``attrs["report"]`` holds the run's
report; the other results carry it as ``.report``.
"""

import warnings as _warnings

from . import _smc
from .plots import plot_run, plot_sweep, plot_timecourse
from .results import Attractor, Attractors, CheckResult, CheckResults, Comparison

__version__ = _smc.__version__

__all__ = ["load", "Model", "CheckResult", "CheckResults", "Comparison", "Attractor",
           "Attractors", "plot_timecourse", "plot_sweep", "plot_run"]


def _text(value):
    """A keyword's value as the command line writes it."""
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, float):
        return repr(value)
    return str(value)


def _conditions(value):
    """--init/--fix text from a dict {node: value} or a text 'A=0,B=1'."""
    if isinstance(value, dict):
        return ",".join("%s=%s" % (node, _text(v)) for node, v in value.items())
    return str(value)


def _options(**options):
    """The words of the options given (None: left out; True: a flag)."""
    words = []
    for name, value in options.items():
        if value is None or value is False:
            continue
        option = "--" + name.replace("_", "-")
        if value is True:
            words.append(option)
        elif isinstance(value, (list, tuple)):
            words.extend(option + "=" + _text(v) for v in value)
        else:
            words.append(option + "=" + _text(value))
    return words


def _tests(tests, test_files):
    if isinstance(tests, str):
        tests = [tests]
    if isinstance(test_files, str):
        test_files = [test_files]
    return _options(test=list(tests or []), test_file=list(test_files or []))


def _property(prop, property_file):
    """The property words: a text (-e) or a file (PROPERTY), exactly one."""
    return (_options(expression=prop) if prop is not None else []), \
        ([str(property_file)] if property_file is not None else [])


def load(path, *, steps=None, scheme=None, noise=None, init=None, fix=None):
    """Reads a model in any format smc reads (.bn, .bnet, BoolNet text, SBML-qual).

    steps, scheme ('sync', 'async', 'single') and noise (a flip probability,
    0 to 1) override the model's @steps, @scheme and @noise for every study
    of the model; init and fix are conditions as in with_conditions().
    Raises OSError when the file cannot be read, ValueError when it is no
    model or an override is refused (smc's message).
    """
    settings = _options(steps=steps, scheme=scheme, noise=noise)
    conditions = []
    if init is not None:
        conditions += _options(init=_conditions(init))
    if fix is not None:
        conditions += _options(fix=_conditions(fix))
    return Model(str(path), settings, conditions)


class Model:
    """A model file with its overrides and conditions (see load()).

    .path, .nodes (names in model order), .steps (None: the model sets no
    horizon, a study then needs steps=), .scheme, .noise, .format, .fixed
    and .initial (the conditions that apply) and .report (what a study's
    report says of the model). A Model is never changed: with_conditions()
    and with_settings() return new ones.
    """

    def __init__(self, path, settings, conditions):
        self.path = path
        self._settings = list(settings)
        self._conditions = list(conditions)
        info = _smc.model(self._words("simulate", ["--", path]))
        self.nodes = list(info.pop("nodes"))
        self.steps = info["steps"]
        self.scheme = info["scheme"]
        self.noise = info["noise"]
        self.format = info["format"]
        self.fixed = dict(info["fixed"])
        self.initial = dict(info["initial"])
        self.report = info

    def _words(self, command, extra=()):
        return [command] + self._settings + self._conditions + list(extra)

    def with_conditions(self, *, fix=None, init=None):
        """A new model under more conditions; this one is unchanged.

        fix: {node: 0 or 1} (a knock-out or over-expression: the node
        starts there, its rule is that constant and noise never flips it),
        or smc's text 'A=0,B=1'. init: {node: 0, 1 or 'random'}, with
        {'*': 'random'} for every node, or 'A=1,*=random'. They come after
        the model's own conditions and those given before (--init, --fix).
        """
        conditions = list(self._conditions)
        if init is not None:
            conditions += _options(init=_conditions(init))
        if fix is not None:
            conditions += _options(fix=_conditions(fix))
        return Model(self.path, self._settings, conditions)

    def with_settings(self, *, steps=None, scheme=None, noise=None):
        """A new model with other run settings (--steps, --scheme, --noise)."""
        settings = self._settings + _options(steps=steps, scheme=scheme, noise=noise)
        return Model(self.path, settings, self._conditions)

    def check(self, property=None, *, property_file=None, tests=None, test_files=None,
              seed=None, threads=None, max_samples=None, score=None, particles=None):
        """Checks a BLTL property with statistical tests (smc check).

        property: the property as text ('F<=40 CycE'), or property_file: a
        BLTL file. tests: test lines ('SPRT 0.75 100 0.05', 'CHB 0.05 0.9',
        ...), test_files: smcrun test files. seed (default: a fresh one, in
        the report), threads (default: one per usable CPU), max_samples
        (default: no limit; SPLIT: 10000 repetitions), score and particles
        (SPLIT's importance function and particles, default 100).
        Returns CheckResults: a list of CheckResult in the order smc writes
        them (decisions as made, then undecided tests, then SPLIT), with
        .report.
        """
        prop, propfile = _property(property, property_file)
        words = self._words("check", prop + _tests(tests, test_files) + _options(
            seed=seed, threads=threads, max_samples=max_samples, score=score,
            particles=particles))
        out = _smc.check(words + ["--", self.path] + propfile)
        for w in out["warnings"]:
            _warnings.warn(w, stacklevel=2)
        report = out["report"]
        return CheckResults([CheckResult(r, report) for r in out["results"]], report)

    def compare(self, other, property=None, *, property_file=None, delta, confidence,
                decide=False, seed=None, threads=None, max_samples=None):
        """Compares the property's probability on this model (A) and other (B) (smc compare).

        property or property_file as in check(). other: a Model (with its
        own settings and conditions: a mutant made by with_conditions() is
        compared on the same file) or a path (read
        under this model's settings and conditions, as smc compare reads
        MODEL_B). delta: half the interval width at which the run stops
        (with decide: the difference that counts as none); confidence: the
        probability that the anytime-valid interval holds p_B - p_A at every
        sample count. seed, threads, max_samples (sample pairs) as in
        check(). Returns a Comparison (.a, .b, .difference, .report).
        """
        prop, propfile = _property(property, property_file)
        pathB = other.path if isinstance(other, Model) else str(other)
        words = ["compare"] + prop + _options(
            delta=delta, confidence=confidence, decide=decide, seed=seed, threads=threads,
            max_samples=max_samples)
        if isinstance(other, Model):
            out = _smc.compare(words + ["--", self.path, pathB] + propfile,
                               self._words("simulate", ["--", self.path]),
                               other._words("simulate", ["--", pathB]))
        else:
            words[1:1] = self._settings + self._conditions
            out = _smc.compare(words + ["--", self.path, pathB] + propfile)
        return Comparison(out)

    def timecourse(self, *, delta, confidence, nodes=None, observe=None, seed=None,
                   threads=None, max_samples=None):
        """The probability that each node is on at every step (smc timecourse).

        delta: the half-width of every interval (above 0, below 0.5);
        confidence: the probability that every cell lies within delta at
        once (Hoeffding's bound with a union bound). nodes: the nodes to
        show (default: all); observe: {'NAME': 'state formula'} extra rows.
        seed, threads, max_samples as in check(). Returns a DataFrame with
        the CSV's columns step, node, probability, lower, upper;
        attrs["report"] holds the report.
        """
        import pandas as pd
        if isinstance(observe, dict):
            observe = ["%s=%s" % kv for kv in observe.items()]
        if isinstance(nodes, (list, tuple)):
            nodes = ",".join(nodes)
        words = self._words("timecourse", _options(
            delta=delta, confidence=confidence, nodes=nodes, observe=observe, seed=seed,
            threads=threads, max_samples=max_samples))
        out = _smc.timecourse(words + ["--", self.path])
        frame = pd.DataFrame(out["table"], columns=["step", "node", "probability", "lower",
                                                    "upper"])
        frame.attrs["report"] = out["report"]
        return frame

    def sweep(self, property=None, *, property_file=None, vary, tests=None, test_files=None,
              simultaneous=False, diff_confidence=None, decide=False, diff_delta=None,
              seed=None, threads=None, max_samples=None):
        """Checks the property over variants of the model (smc sweep).

        vary: 'noise=0,0.01,0.05', 'noise NODE=...', 'steps=10:40:4',
        'knockout=*' or 'overexpress=A,B' (a screen: row '-' is the model
        itself). tests and test_files as in check(); simultaneous splits
        the error levels over the rows; diff_confidence (default 0.95) is
        the coverage of a screen row's difference from row '-' (its 'B - A'
        line); decide samples each screen row on until that difference lies
        above 0 (raises), below 0 (lowers) or within +-diff_delta (within).
        property or property_file, seed, threads and max_samples (per row)
        as in check(). Returns a DataFrame with the CSV's columns (value,
        test, estimate, lower, upper, decision, successes, samples,
        fraction: successes/samples); attrs["report"] holds the report.
        """
        import pandas as pd
        prop, propfile = _property(property, property_file)
        words = self._words("sweep", prop + _tests(tests, test_files) + _options(
            vary=vary, simultaneous=simultaneous, diff_confidence=diff_confidence,
            decide=decide, diff_delta=diff_delta, seed=seed, threads=threads,
            max_samples=max_samples))
        out = _smc.sweep(words + ["--", self.path] + propfile)
        table = out["table"]
        if out["report"]["parameter"] in ("knockout", "overexpress"):
            table["value"] = out["shown"]
        frame = pd.DataFrame(table, columns=["value", "test", "estimate", "lower", "upper",
                                             "decision", "successes", "samples", "fraction"])
        frame["successes"] = frame["successes"].astype("Int64")
        frame.attrs["report"] = out["report"]
        return frame

    def attractors(self, *, scheme=None, steady=False, samples=None, seed=None,
                   max_states=None, bdd_nodes=None, threads=None, states=False,
                   trap_spaces=False):
        """The attractors of the noise-free dynamics (smc attractors).

        scheme (default: the model's), steady (steady states only, by SAT),
        samples (sample that many runs instead of the exact search; seed for
        them), max_states (the exact search's size, default 100000),
        bdd_nodes (the symbolic search's node table), threads, states (list
        every state of an attractor of more than 16, which is otherwise its
        size and constant nodes alone), trap_spaces (the minimal trap spaces
        instead, as patterns). Returns Attractors: a list of Attractor
        (.kind, .size, .constant, .states, .basin, .fraction, .interval)
        with .report.
        """
        if scheme is None:
            scheme = self.scheme if any(w.startswith("--scheme=") for w in self._settings) \
                else None
        words = ["attractors"] + self._conditions + _options(
            scheme=scheme, steady=steady, samples=samples, seed=seed, max_states=max_states,
            bdd_nodes=bdd_nodes, threads=threads, states=states, trap_spaces=trap_spaces)
        out = _smc.attractors(words + ["--", self.path])
        return Attractors([Attractor(a) for a in out["attractors"]], out["report"])

    def simulate(self, *, seed=None, sample=None):
        """One run of the model (smc simulate).

        seed: the seed of the run (any size; default a fresh one, in the
        report); sample: replay sample I of a check run with that seed.
        Returns a DataFrame with one row per step (index 'step') and one
        column per node (0/1); attrs["report"] holds the report.
        """
        import pandas as pd
        words = self._words("simulate", _options(seed=seed, sample=sample))
        out = _smc.simulate(words + ["--", self.path])
        frame = pd.DataFrame(out["states"], columns=self.nodes, dtype="uint8")
        frame.index.name = "step"
        frame.attrs["report"] = out["report"]
        return frame

    def __repr__(self):
        steps = "no horizon" if self.steps is None else "steps %d" % self.steps
        text = "<smc.Model %s (%s): %d nodes, %s, %s, noise %g" % (
            self.path, self.format, len(self.nodes), steps, self.scheme, self.noise)
        if self.fixed:
            text += ", fixed " + ",".join("%s=%s" % kv for kv in self.fixed.items())
        if self.initial:
            text += ", initial " + ",".join("%s=%s" % kv for kv in self.initial.items())
        return text + ">"
