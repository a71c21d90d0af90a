"""Plots of smc's tables with matplotlib, drawn as the command line's SVGs
draw them: a time course's curves with their bands, a sweep's estimates
with their intervals over the rows (a screen sorted by its first
estimator), and one run's states over the steps. Each function returns a
matplotlib Figure (made without pyplot, so that it needs no display)."""


def _figure(width, height):
    from matplotlib.figure import Figure
    return Figure(figsize=(width, height), layout="constrained")


def plot_timecourse(table, nodes=None):
    """A time course (Model.timecourse's DataFrame): one curve per node over
    the steps, each with its band [lower, upper]. nodes: the rows to draw
    (default: all, in the table's order). Returns a matplotlib Figure."""
    names = list(dict.fromkeys(table["node"])) if nodes is None else list(nodes)
    figure = _figure(8, 4.5)
    axes = figure.add_subplot()
    for name in names:
        rows = table[table["node"] == name]
        if rows.empty:
            raise ValueError("no row '%s' in the time course" % name)
        line, = axes.plot(rows["step"], rows["probability"], label=name)
        axes.fill_between(rows["step"], rows["lower"], rows["upper"], color=line.get_color(),
                          alpha=0.2, linewidth=0)
    report = table.attrs.get("report", {})
    axes.set_xlabel("step")
    axes.set_ylabel("probability")
    axes.set_ylim(0, 1)
    if report:
        axes.set_title("Time course of %s: %s runs, seed %s, ±%g with probability %g" % (
            report["model"].rsplit("/", 1)[-1], report["samples"], report["seed"],
            report["delta"], report["confidence"]), fontsize=10)
    axes.legend(loc="center left", bbox_to_anchor=(1.01, 0.5), fontsize=8)
    return figure


def plot_sweep(table, test=None):
    """A sweep (Model.sweep's DataFrame): each estimator's estimates with
    their intervals over the rows (a screen's rows sorted by the first
    estimator's estimate after the unmodified model '-'), and the decisions
    of the hypothesis tests as + (accept), - (reject), ? (undecided) above.
    test: draw that test's rows alone. Returns a matplotlib Figure."""
    tests = list(dict.fromkeys(table["test"])) if test is None else [test]
    values = list(dict.fromkeys(table["value"]))
    estimators = [t for t in tests if table[table["test"] == t]["estimate"].notna().any()]
    screen = any(isinstance(v, str) for v in values)
    if screen and estimators:
        first = table[table["test"] == estimators[0]].set_index("value")["estimate"]
        values = values[:1] + sorted(values[1:], key=lambda v: first.get(v, 2))
    xs = list(range(len(values))) if screen else values
    place = dict(zip(values, xs))
    figure = _figure(max(5, min(12, 0.35 * len(values) + 3)), 4.5)
    axes = figure.add_subplot()
    for i, name in enumerate(tests):
        rows = table[table["test"] == name]
        x = [place[v] for v in rows["value"]]
        if name in estimators:
            low = rows["estimate"] - rows["lower"]
            high = rows["upper"] - rows["estimate"]
            axes.errorbar(x, rows["estimate"], yerr=[low, high], fmt="o" if screen else "o-",
                          capsize=2, label=name)
        else:
            marks = {"accept": "+", "reject": "-"}
            for xi, d in zip(x, rows["decision"]):
                axes.annotate(marks.get(d, "?"), (xi, 1.02 + 0.05 * i), ha="center",
                              annotation_clip=False, xycoords=("data", "axes fraction"),
                              color="C%d" % i)
            axes.plot([], [], " ", label="%s: + accept, - reject, ? undecided" % name)
    if screen:
        axes.set_xticks(xs, [str(v) for v in values], rotation=45, ha="right")
    else:
        axes.set_xlabel(str(table.attrs.get("report", {}).get("parameter", "value")))
    axes.set_ylabel("probability")
    axes.set_ylim(0, 1)
    axes.legend(fontsize=8)
    return figure


def plot_run(trace):
    """One run (Model.simulate's DataFrame): each node's state over the
    steps, on (dark) or off (light), one line per node. Returns a
    matplotlib Figure."""
    nodes = list(trace.columns)
    figure = _figure(8, 0.3 * len(nodes) + 1.2)
    axes = figure.add_subplot()
    axes.imshow(trace.to_numpy().T, aspect="auto", cmap="Greys", vmin=0, vmax=1.4,
                interpolation="nearest",
                extent=(trace.index[0] - 0.5, trace.index[-1] + 0.5, len(nodes) - 0.5, -0.5))
    axes.set_yticks(range(len(nodes)), nodes)
    axes.set_xlabel("step")
    return figure
