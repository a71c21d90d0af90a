"""The results of smc's studies in Python: check's tests, compare's
comparison and the attractors, each with the run's report, printed as
text (repr) and as an HTML table in a notebook (_repr_html_)."""

import html as _html


def _number(value):
    """A number as smc's text output writes it (%g), '' for none."""
    if value is None:
        return ""
    if isinstance(value, float):
        return "%g" % value
    return str(value)


def _interval(value):
    return "" if value is None else "[%s, %s]" % (_number(value[0]), _number(value[1]))


def _table(columns, rows):
    """Rows of cells as aligned text."""
    cells = [columns] + [[str(c) for c in row] for row in rows]
    widths = [max(len(r[i]) for r in cells) for i in range(len(columns))]
    return "\n".join("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip() for r in cells)


def _html_table(columns, rows, caption=""):
    head = "".join("<th>%s</th>" % _html.escape(c) for c in columns)
    body = "".join("<tr>%s</tr>" % "".join("<td>%s</td>" % _html.escape(str(c)) for c in row)
                   for row in rows)
    cap = "<caption>%s</caption>" % _html.escape(caption) if caption else ""
    return "<table>%s<thead><tr>%s</tr></thead><tbody>%s</tbody></table>" % (cap, head, body)


def _report_line(report):
    """The report's main fields in one line."""
    fields = []
    for key in ("model", "steps", "scheme", "noise", "fixed", "initial", "seed", "samples"):
        if key in report and report[key] not in (None, {}, ""):
            value = report[key]
            if isinstance(value, dict):
                value = ",".join("%s=%s" % kv for kv in value.items())
            fields.append("%s %s" % (key, _number(value) if not isinstance(value, str) else value))
    if "wall_seconds" in report:
        fields.append("wall %.3f s" % report["wall_seconds"])
    return ", ".join(fields)


class CheckResult:
    """One test's result: .test (its label), .keyword, .parameters,
    .decision ('accept', 'reject', 'estimate' or 'undecided'), .estimate,
    .interval (lower, upper), .successes, .samples, .bound (a fixed sample
    size), .promise (what the interval is proved to be) and the run's
    .report. SPLIT results also have .levels and .runs."""

    def __init__(self, record, report):
        self.__dict__.update(record)
        self.report = report

    def _cells(self):
        return [self.test, self.decision, _number(self.estimate), _interval(self.interval),
                _number(self.successes), _number(self.samples), self.promise]

    def __repr__(self):
        return "<smc.CheckResult %s>" % ", ".join(c for c in self._cells() if c)


class CheckResults(list):
    """The results of smc check, a list of CheckResult, with the .report."""

    columns = ["test", "decision", "estimate", "interval", "successes", "samples", "promise"]

    def __init__(self, results, report):
        super().__init__(results)
        self.report = report

    def __repr__(self):
        return _table(self.columns, [r._cells() for r in self]) + "\n" + _report_line(self.report)

    def _repr_html_(self):
        return _html_table(self.columns, [r._cells() for r in self], _report_line(self.report))

    def to_frame(self):
        """The results as a pandas DataFrame (one row per test)."""
        import pandas as pd
        return pd.DataFrame([{c: getattr(r, c) for c in self.columns} for r in self],
                            columns=self.columns)


class Estimate:
    """One model's estimate in a comparison: .estimate, .successes, .samples."""

    def __init__(self, estimate, successes, samples):
        self.estimate, self.successes, self.samples = estimate, successes, samples

    def __repr__(self):
        return "<estimate %g, successes %d, samples %d>" % (self.estimate, self.successes,
                                                           self.samples)


class Difference:
    """p_B - p_A: .estimate, .interval (anytime-valid, at .coverage), .end
    ('narrow', 'raises', 'lowers', 'within' or 'undecided') and .delta."""

    def __init__(self, out):
        self.estimate = out["estimate"]
        self.interval = tuple(out["interval"])
        self.coverage = out["coverage"]
        self.end = out["end"]
        self.delta = out["delta"]

    def __repr__(self):
        return "<B - A: estimate %g, interval %s, coverage at least %g, %s>" % (
            self.estimate, _interval(self.interval), self.coverage, self.end)


class Comparison:
    """The result of smc compare: .a and .b (each model's Estimate),
    .difference (p_B - p_A), .samples (pairs) and the .report (.report['a']
    and ['b'] say what each model ran)."""

    def __init__(self, out):
        self.a = Estimate(out["estimate_a"], out["successes_a"], out["samples"])
        self.b = Estimate(out["estimate_b"], out["successes_b"], out["samples"])
        self.difference = Difference(out)
        self.samples = out["samples"]
        self.report = out["report"]

    def _rows(self):
        d = self.difference
        return [["A", _number(self.a.estimate), "", self.a.successes, self.samples],
                ["B", _number(self.b.estimate), "", self.b.successes, self.samples],
                ["B - A", _number(d.estimate), _interval(d.interval), "", d.end]]

    def __repr__(self):
        return _table(["", "estimate", "interval", "successes", "samples / end"], self._rows())

    def _repr_html_(self):
        d = self.difference
        return _html_table(["", "estimate", "interval", "successes", "samples / end"],
                           self._rows(), "coverage at least %g (anytime-valid), seed %s" %
                           (d.coverage, self.report["seed"]))


class Attractor:
    """One attractor: .index, .kind, .size (its number of states), .constant
    ({node: 0/1} for the nodes that never change on it), .states (0/1 texts
    in model order, all of them but for a large symbolic one), .basin (start
    states that lead to it, exact search), .reached, .fraction and .interval
    (sampled runs: Clopper-Pearson at 95%)."""

    def __init__(self, record):
        self.__dict__.update(record)

    def _cells(self):
        return [self.index, self.kind, _number(self.size), " ".join(self.states[:4]) +
                (" ..." if len(self.states) > 4 else ""), _number(self.basin),
                _number(self.fraction), _interval(self.interval)]

    def __repr__(self):
        return "<smc.Attractor %s>" % ", ".join(str(c) for c in self._cells() if c != "")


class Attractors(list):
    """The attractors, a list of Attractor, with the .report (nodes, scheme,
    method, starts, conditions)."""

    columns = ["#", "kind", "size", "states", "basin", "fraction", "interval"]

    def __init__(self, rows, report):
        super().__init__(rows)
        self.report = report

    def _caption(self):
        r = self.report
        return "%s, scheme %s, %s, %s start states: %d attractors" % (
            r["model"], r["scheme"], r["method"], _number(r["starts"]), len(self))

    def __repr__(self):
        return self._caption() + "\n" + _table(self.columns, [a._cells() for a in self])

    def _repr_html_(self):
        return _html_table(self.columns, [a._cells() for a in self], self._caption())
