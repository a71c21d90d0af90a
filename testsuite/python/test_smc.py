"""Tests of the Python module smc: the same seed gives the command line's
numbers (a table of commands run both ways), keywords refused with the
command line's messages, the GIL released while sampling, Ctrl-C raised as
KeyboardInterrupt with the handlers left as Python had them, the results'
printing and reports, the plots, and where the package installs."""

import json
import os
import signal
import subprocess
import sys
import threading

import pytest

pd = pytest.importorskip("pandas")
import smc  # noqa: E402

SMC = os.environ.get("SMC")
EX = os.path.join(os.environ.get("SMC_SOURCE_DIR", ""), "examples")
CELL = os.path.join(EX, "cellcycle.bn")
TINY = os.path.join(EX, "tiny.bn")
MUTANT = os.path.join(EX, "tiny-mutant.bn")
PROPERTY = "CycD -> (!CycB U<=40 CycE)"


def cli(*words, expect=(0, 3)):
    """smc's standard output and standard error for words."""
    if not SMC:
        pytest.skip("the smc program is not given (SMC)")
    done = subprocess.run([SMC, *words], capture_output=True, text=True)
    assert done.returncode in expect, done.stderr
    return done.stdout, done.stderr


def records(text):
    return [json.loads(line) for line in text.splitlines() if line.strip()]


# --- the same numbers as the command line -----------------------------------

CHECKS = [
    # (model options for load / with_conditions, check keywords, smc words)
    ({}, dict(tests=["CHB 0.05 0.9", "SPRT 0.75 100 0.05"], seed=42, threads=4),
     ["-t", "CHB 0.05 0.9", "-t", "SPRT 0.75 100 0.05", "--seed", "42", "--threads", "4"]),
    (dict(noise=0.01, fix={"CycE": 0}), dict(tests=["CS 0.05 0.95", "BFT 0.75 1000 1 1"], seed=7),
     ["-t", "CS 0.05 0.95", "-t", "BFT 0.75 1000 1 1", "--seed", "7", "--noise", "0.01", "--fix", "CycE=0"]),
    (dict(init={"*": "random"}, steps=25, scheme="sync"),
     dict(tests=["SPRT 0.9 100 0.05", "CHB 0.1 0.9"], seed=5, max_samples=30),
     ["-t", "SPRT 0.9 100 0.05", "-t", "CHB 0.1 0.9", "--seed", "5", "--max-samples", "30",
      "--init", "*=random", "--steps", "25", "--scheme", "sync"]),
]


@pytest.mark.parametrize("model, keywords, words", CHECKS)
def test_check_gives_the_command_lines_numbers(model, keywords, words):
    out, _ = cli("check", CELL, "-e", PROPERTY, "--json", *words)
    expected = [r for r in records(out) if r["record"] == "decision"]
    report = [r for r in records(out) if r["record"] == "report"][0]
    got = smc.load(CELL, **model).check(PROPERTY, **keywords)
    assert len(got) == len(expected)
    for r, e in zip(got, expected):
        assert (r.test, r.decision, r.successes, r.samples) == \
            (e["label"], e["verdict"], e["successes"], e["samples"])
        assert r.estimate == e.get("estimate")
        assert r.interval == (tuple(e["interval"]) if "interval" in e else None)
    for key in ("samples", "successes", "seed", "steps", "scheme", "noise", "fixed", "initial"):
        assert got.report[key] == report[key], key


def test_compare_gives_the_command_lines_numbers():
    out, _ = cli("compare", TINY, MUTANT, os.path.join(EX, "tiny-half.bltl"), "--delta", "0.05",
                 "--confidence", "0.95", "--seed", "3", "--json")
    a, b, diff, report = records(out)
    got = smc.load(TINY).compare(MUTANT, property_file=os.path.join(EX, "tiny-half.bltl"),
                                 delta=0.05, confidence=0.95, seed=3)
    assert (got.a.estimate, got.a.successes, got.b.estimate, got.b.successes) == \
        (a["estimate"], a["successes"], b["estimate"], b["successes"])
    assert (got.difference.estimate, list(got.difference.interval), got.difference.end) == \
        (diff["estimate"], diff["interval"], diff["end"])
    assert got.samples == report["samples"]


def test_a_mutant_by_conditions_compares_as_its_model_alone():
    # B = the model with CycE knocked out: its estimate is that of checking
    # the knock-out by itself on the same samples (seed, i).
    m = smc.load(CELL)
    ko = m.with_conditions(fix={"CycE": 0})
    got = m.compare(ko, "F<=40 CycE", delta=0.05, confidence=0.9, seed=11, max_samples=400)
    alone = ko.check("F<=40 CycE", tests=["CHB 0.01 0.99"], seed=11, max_samples=got.samples)
    mine = m.check("F<=40 CycE", tests=["CHB 0.01 0.99"], seed=11, max_samples=got.samples)
    assert got.b.successes == alone[0].successes == 0
    assert got.a.successes == mine[0].successes > 0
    assert got.report["b"]["fixed"] == {"CycE": 0} and got.report["a"]["fixed"] == {}


def test_timecourse_gives_the_command_lines_table():
    out, _ = cli("timecourse", CELL, "--delta", "0.1", "--confidence", "0.9", "--seed", "1",
                 "--nodes", "CycE,CycB", "--observe", "both=CycE & CycB")
    expected = [line.split(",") for line in out.splitlines()]
    got = smc.load(CELL).timecourse(delta=0.1, confidence=0.9, seed=1, nodes=["CycE", "CycB"],
                                    observe={"both": "CycE & CycB"})
    assert list(got.columns) == expected[0]
    rows = [[str(s), n, "%g" % p, "%g" % lo, "%g" % hi] for s, n, p, lo, hi in got.itertuples(
        index=False)]
    assert rows == expected[1:]


@pytest.mark.parametrize("vary, tests", [
    ("noise=0,0.01", ["CS 0.1 0.9", "SPRT 0.5 100 0.05"]),
    ("knockout=CycD,Rb,CycE", ["CS 0.1 0.9"]),
    ("steps=10:30:3", ["CHB 0.1 0.9"]),
    ("knockout=CycD,Rb --decide --diff-delta 0.1", ["CS 0.1 0.9"]),
])
def test_sweep_gives_the_command_lines_table(vary, tests):
    words = [w for t in tests for w in ("-t", t)]
    vary, *more = vary.split(" ")
    keywords = dict(decide=True, diff_delta=0.1) if more else {}
    out, _ = cli("sweep", CELL, "-e", "F<=40 CycE", "--vary", vary, "--seed", "1", "--json",
                 *words, *more)
    expected = records(out)
    got = smc.load(CELL).sweep("F<=40 CycE", vary=vary, tests=tests, seed=1, **keywords)
    assert list(got.columns) == list(expected[0].keys())
    assert len(got) == len(expected)
    for (_, row), e in zip(got.iterrows(), expected):
        for key, value in e.items():
            mine = row[key]
            if key == "value" and e[key] is None:
                assert mine == "-"
            elif value is None:
                assert pd.isna(mine), key
            else:
                assert mine == value, key


@pytest.mark.parametrize("keywords, words", [
    (dict(scheme="sync"), ["--scheme", "sync"]),
    (dict(scheme="async", samples=200, seed=4), ["--scheme", "async", "--samples", "200",
                                                 "--seed", "4"]),
    (dict(steady=True), ["--steady"]),
    (dict(scheme="async", states=True), ["--scheme", "async", "--states"]),
    (dict(trap_spaces=True), ["--trap-spaces"]),
])
def test_attractors_give_the_command_lines_listing(keywords, words):
    out, _ = cli("attractors", CELL, "--json", *words)
    head, *expected = records(out)
    got = smc.load(CELL).attractors(**keywords)
    assert (got.report["method"], got.report["scheme"]) == (head["method"], head["scheme"])
    assert len(got) == len(expected)
    for a, e in zip(got, expected):
        # A large attractor is its size and constant nodes, without states.
        assert (a.index, a.kind, a.size, a.states) == (e["index"], e["kind"], e["size"],
                                                       e.get("states", []))
        assert a.constant == e.get("constant", a.constant)
        assert (a.basin, a.reached, a.fraction) == (e.get("basin"), e.get("reached"),
                                                    e.get("fraction"))
        assert a.interval == (tuple(e["interval"]) if "interval" in e else None)


@pytest.mark.parametrize("keywords, words", [
    (dict(seed=2), ["--seed", "2"]),
    (dict(seed=123456789012345678901234567890), ["--seed", "123456789012345678901234567890"]),
    (dict(seed=42, sample=17), ["--seed", "42", "--sample", "17"]),
])
def test_simulate_gives_the_command_lines_trace(keywords, words):
    out, _ = cli("simulate", CELL, "--noise", "0.05", *words)
    lines = out.splitlines()
    got = smc.load(CELL, noise=0.05).simulate(**keywords)
    assert ["time"] + list(got.columns) == lines[0].split(",")
    assert [",".join([str(t)] + [str(v) for v in row]) for t, row in
            zip(got.index, got.itertuples(index=False))] == lines[1:]


# --- refused input: the command line's messages -----------------------------

ERRORS = [
    # (call, exception, the smc words that give the same message)
    (lambda: smc.load(CELL).check(PROPERTY, tests=["CHB 0.05 0.9"], seed=-1), ValueError,
     ["check", CELL, "-e", PROPERTY, "-t", "CHB 0.05 0.9", "--seed=-1"]),
    (lambda: smc.load(CELL).check(PROPERTY, tests=["CHB 0.05 0.9"], threads=0), ValueError,
     ["check", CELL, "-e", PROPERTY, "-t", "CHB 0.05 0.9", "--threads", "0"]),
    (lambda: smc.load(CELL).check(PROPERTY, tests=["CHB 2 0.9"]), ValueError,
     ["check", CELL, "-e", PROPERTY, "-t", "CHB 2 0.9"]),
    (lambda: smc.load(CELL).check("F<=3 Nope", tests=["CHB 0.1 0.9"]), ValueError,
     ["check", CELL, "-e", "F<=3 Nope", "-t", "CHB 0.1 0.9"]),
    (lambda: smc.load(CELL).check(PROPERTY, test_files=["/nonexistent/t.txt"]), OSError,
     ["check", CELL, "-e", PROPERTY, "-f", "/nonexistent/t.txt"]),
    (lambda: smc.load(CELL).check(property_file="/nonexistent/p.bltl", tests=["CHB 0.1 0.9"]),
     OSError, ["check", CELL, "/nonexistent/p.bltl", "-t", "CHB 0.1 0.9"]),
    (lambda: smc.load(CELL, noise=2), ValueError, ["simulate", CELL, "--noise", "2"]),
    (lambda: smc.load(CELL, scheme="random"), ValueError, ["simulate", CELL, "--scheme", "random"]),
    (lambda: smc.load(CELL).with_conditions(fix={"Nope": 0}), ValueError,
     ["simulate", CELL, "--fix", "Nope=0"]),
    (lambda: smc.load(CELL).with_conditions(fix={"CycE": "random"}), ValueError,
     ["simulate", CELL, "--fix", "CycE=random"]),
    (lambda: smc.load("/nonexistent/model.bn"), OSError, ["simulate", "/nonexistent/model.bn"]),
    (lambda: smc.load(CELL).timecourse(delta=0.7, confidence=0.9), ValueError,
     ["timecourse", CELL, "--delta", "0.7", "--confidence", "0.9"]),
    (lambda: smc.load(CELL).sweep("F<=40 CycE", vary="knockout=Nope", tests=["CS 0.1 0.9"]),
     ValueError, ["sweep", CELL, "-e", "F<=40 CycE", "--vary", "knockout=Nope", "-t",
                  "CS 0.1 0.9"]),
    (lambda: smc.load(CELL).compare(os.path.join(EX, "yeast.bnet"), "F<=40 CycE", delta=0.1,
                                    confidence=0.9), ValueError,
     ["compare", CELL, os.path.join(EX, "yeast.bnet"), "-e", "F<=40 CycE", "--delta", "0.1",
      "--confidence", "0.9"]),
    (lambda: smc.load(CELL).compare(TINY, "F<=40 CycE", delta=1, confidence=0.9), ValueError,
     ["compare", CELL, TINY, "-e", "F<=40 CycE", "--delta", "1", "--confidence", "0.9"]),
    (lambda: smc.load(CELL).attractors(steady=True, samples=10), ValueError,
     ["attractors", CELL, "--steady", "--samples", "10"]),
    (lambda: smc.load(CELL).attractors(trap_spaces=True, samples=10, seed=1), ValueError,
     ["attractors", CELL, "--trap-spaces", "--samples", "10", "--seed", "1"]),
    (lambda: smc.load(CELL).attractors(seed=1, scheme="async"), ValueError,
     ["attractors", CELL, "--seed", "1", "--scheme", "async"]),
    (lambda: smc.load(CELL).simulate(sample=3), ValueError, ["simulate", CELL, "--sample", "3"]),
]


@pytest.mark.parametrize("call, exception, words", ERRORS)
def test_refusals_carry_the_command_lines_message(call, exception, words):
    _, err = cli(*words, expect=(1,))
    with pytest.raises(exception) as raised:
        call()
    assert "smc: " + str(raised.value) == err.strip()


def test_a_model_without_a_horizon_loads_and_needs_steps_to_run():
    m = smc.load(os.path.join(EX, "yeast.bnet"))
    assert m.steps is None and len(m.nodes) == 11
    with pytest.raises(ValueError, match="horizon"):
        m.check("F<=5 Cln3", tests=["CHB 0.1 0.9"])
    assert m.with_settings(steps=5).check("F<=5 Cln3", tests=["CHB 0.1 0.9"], seed=1)[0].samples


# --- the GIL and Ctrl-C -----------------------------------------------------

LONG = dict(tests=["CHB 0.0003 0.9999999"], seed=1, threads=2)  # tens of millions of samples


def test_another_thread_runs_while_sampling():
    m = smc.load(CELL)
    done = threading.Event()
    result = {}
    progress = 0

    def sample():
        result["r"] = m.check("F<=40 CycE", tests=["CHB 0.002 0.999"], seed=1, threads=3)
        done.set()

    worker = threading.Thread(target=sample)
    worker.start()
    while not done.is_set():  # pure Python work, which needs the GIL
        progress += 1
    worker.join()
    # With the GIL held through the run this thread would not have run at
    # all until the run ended.
    assert progress > 1000
    assert result["r"].report["threads"] == 3
    again = m.check("F<=40 CycE", tests=["CHB 0.002 0.999"], seed=1, threads=1)
    assert again[0].estimate == result["r"][0].estimate


@pytest.mark.parametrize("command", ["check", "compare", "timecourse", "sweep"])
def test_ctrl_c_stops_a_long_run_with_keyboard_interrupt(command):
    m = smc.load(CELL)
    calls = {
        "check": lambda: m.check("F<=40 CycE", **LONG),
        "compare": lambda: m.compare(MUTANT, "F<=10 C", delta=0.0001, confidence=0.999999, seed=1),
        "timecourse": lambda: m.timecourse(delta=0.0005, confidence=0.9999, seed=1),
        "sweep": lambda: m.sweep("F<=40 CycE", vary="noise=0,0.1", **LONG),
    }
    if command == "compare":
        m = smc.load(TINY)
    handler = signal.getsignal(signal.SIGINT)
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        calls[command]()
    timer.join()
    # Python's own handler is back: the next Ctrl-C is Python's again, and
    # the next run starts afresh.
    assert signal.getsignal(signal.SIGINT) is handler
    with pytest.raises(KeyboardInterrupt):
        os.kill(os.getpid(), signal.SIGINT)
        threading.Event().wait(5)
    r = m.check("F<=10 C" if command == "compare" else "F<=40 CycE", tests=["CHB 0.1 0.9"],
                seed=1)
    assert r[0].decision == "estimate"


# --- results, reports, help --------------------------------------------------

def test_results_print_and_carry_the_report():
    m = smc.load(CELL, fix={"CycE": 0})
    r = m.check(PROPERTY, tests=["CHB 0.1 0.9", "SPRT 0.75 100 0.05"], seed=42, threads=2)
    for key, value in [("model", CELL), ("steps", 40), ("scheme", "async"), ("noise", 0.0),
                       ("fixed", {"CycE": 0}), ("seed", 42), ("threads", 2)]:
        assert r.report[key] == value, key
    assert r.report["samples"] == max(x.samples for x in r) and r.report["wall_seconds"] >= 0
    assert "CHB 0.1 0.9" in repr(r) and "<table>" in r._repr_html_()
    assert "seed 42" in repr(r) and "fixed CycE=0" in repr(r)
    frame = r.to_frame()
    assert list(frame["test"]) == [x.test for x in r]
    at = m.attractors()
    assert "<table>" in at._repr_html_() and "attractors" in repr(at)
    d = m.compare(m.with_conditions(fix={"CycD": 1}), "F<=40 CycB", delta=0.1, confidence=0.9,
                  seed=2)
    assert "B - A" in repr(d) and "<table>" in d._repr_html_()


RUN_FIELDS = ("model", "steps", "scheme", "noise", "fixed", "initial")


@pytest.mark.parametrize("study, fields", [
    (lambda m: m.check("F<=40 CycE", tests=["CHB 0.2 0.8"], seed=9).report,
     RUN_FIELDS + ("seed", "samples", "wall_seconds", "threads")),
    (lambda m: m.timecourse(delta=0.3, confidence=0.8, seed=9).attrs["report"],
     RUN_FIELDS + ("seed", "samples", "wall_seconds", "threads")),
    (lambda m: m.sweep("F<=40 CycE", vary="noise=0,0.1", tests=["CHB 0.2 0.8"], seed=9)
     .attrs["report"], RUN_FIELDS + ("seed", "samples", "wall_seconds", "threads")),
    (lambda m: m.simulate(seed=9).attrs["report"], RUN_FIELDS + ("seed", "wall_seconds")),
    (lambda m: m.compare(m, "F<=40 CycE", delta=0.3, confidence=0.8, seed=9).report["b"],
     RUN_FIELDS),
])
def test_every_study_reports_what_was_run(study, fields):
    m = smc.load(CELL, steps=30, noise=0.02).with_conditions(fix={"Rb": 1}, init={"CycD": 1})
    report = study(m)
    assert set(fields) <= set(report), set(fields) - set(report)
    assert (report["model"], report["steps"], report["noise"], report["fixed"],
            report["initial"]) == (CELL, 30, 0.02, {"Rb": 1}, {"CycD": 1})
    assert report.get("seed", 9) in (9, "9")


def test_the_version_is_the_programs():
    out, _ = cli("--version")
    assert out.split() == ["smc", smc.__version__]


def test_a_model_is_never_changed_by_its_variants():
    m = smc.load(CELL)
    ko = m.with_conditions(fix={"CycE": 0}, init={"*": "random"})
    slow = ko.with_settings(steps=12, scheme="sync")
    assert (m.fixed, m.initial, m.steps, m.scheme) == ({}, {}, 40, "async")
    assert (ko.fixed, ko.initial["*"]) == ({"CycE": 0}, "random")
    assert (slow.fixed, slow.steps, slow.scheme) == ({"CycE": 0}, 12, "sync")
    assert m.nodes[:3] == ["CycD", "Rb", "E2F"]


@pytest.mark.parametrize("function", [smc.load, smc.Model.with_conditions,
                                      smc.Model.with_settings, smc.Model.check,
                                      smc.Model.compare, smc.Model.timecourse, smc.Model.sweep,
                                      smc.Model.attractors, smc.Model.simulate,
                                      smc.plot_timecourse, smc.plot_sweep, smc.plot_run])
def test_every_function_documents_its_keywords(function):
    import inspect
    doc = inspect.getdoc(function)
    assert doc
    for name in inspect.signature(function).parameters:
        if name not in ("self", "path", "table", "trace", "other", "property"):
            assert name in doc, name


# --- plots --------------------------------------------------------------------

def test_plots_draw_every_row():
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    m = smc.load(CELL)
    tc = m.timecourse(delta=0.2, confidence=0.8, seed=1, nodes=["CycE", "CycB", "Rb"])
    figure = smc.plot_timecourse(tc)
    assert [line.get_label() for line in figure.axes[0].get_lines()] == ["CycE", "CycB", "Rb"]
    sw = m.sweep("F<=40 CycE", vary="knockout=CycD,Rb", tests=["CS 0.2 0.8"], seed=1)
    figure = smc.plot_sweep(sw)
    labels = [t.get_text() for t in figure.axes[0].get_xticklabels()]
    assert sorted(labels) == ["-", "CycD", "Rb"] and labels[0] == "-"
    tr = m.simulate(seed=2)
    figure = smc.plot_run(tr)
    image = figure.axes[0].get_images()[0].get_array()
    assert image.shape == (len(m.nodes), 41) and (image.T == tr.to_numpy()).all()
    figure.savefig(os.devnull, format="png")


# --- installation -------------------------------------------------------------

def test_installs_where_debians_python_looks_under_the_prefix(tmp_path):
    build = os.environ.get("SMC_BUILD_DIR")
    if not build:
        pytest.skip("the build tree is not given (SMC_BUILD_DIR)")
    prefix = tmp_path / "prefix"
    subprocess.run([os.environ.get("CMAKE", "cmake"), "--install", build, "--prefix", str(prefix)],
                   check=True, capture_output=True)
    # The folder under /usr/local that /usr/bin/python3 searches (whether
    # it exists yet or not), under the temporary prefix instead.
    import site
    local = [p for p in site.getsitepackages() if p.startswith("/usr/local/lib/")]
    assert local, "python3 searches no folder under /usr/local"
    site = prefix / os.path.relpath(local[0], "/usr/local")
    code = "import smc; print(smc.__file__); print(smc.load(%r).nodes[0])" % CELL
    done = subprocess.run([sys.executable, "-c", "import site; site.addsitedir(%r); %s" % (
        str(site), code)], capture_output=True, text=True, env={"PATH": "/usr/bin:/bin"},
        cwd=str(tmp_path))
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [str(site / "smc" / "__init__.py"), "CycD"]
