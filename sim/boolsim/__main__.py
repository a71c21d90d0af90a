# The simulator's own command line, for a model file without a script:
#
#     python -m boolsim [--steps N] [--scheme X] [--noise Q]
#                       [--init NODE=VALUE,...] [--fix NODE=0|1,...]
#                       [--init-file FILE] MODEL TRACE [SEED]
#
# runs MODEL (a .bn, .bnet or BoolNet file, relative to the working
# directory) once and writes its trace, with the exit statuses of a model
# script: 0 when the trace is written, else one line on standard error and
# status 1. The options, given before MODEL, override the file's settings
# (a format without settings needs --steps); --init and --fix, which may be
# given more than once, set initial values and fix nodes as smc's do, and
# --init-file reads start states from a file as smc's does;
# `--` ends the options.

import sys

from . import bnfile, conditions, execute, finish, guarded, schemes

USAGE = ("usage: python -m boolsim [--steps N] [--scheme X] [--noise Q] "
         "[--init NODE=VALUE,...] [--fix NODE=0|1,...] [--init-file FILE] "
         "MODEL TRACE [SEED]")
REPEATABLE = ("--init", "--fix")
PROG = "boolsim"


def _override(name, text):
    """The value of one option, or (None, message)."""
    if name == "--steps":
        steps = bnfile.parse_steps(text)
        if steps is None:
            return None, ("--steps takes a whole number 0 or greater, not "
                          "'%s'" % text)
        return steps, None
    if name == "--scheme":
        if text not in schemes.SCHEMES:
            return None, ("unknown update scheme '%s' (use sync, async or "
                          "single)" % text)
        return text, None
    if name == "--init-file":
        return text, None
    if name in REPEATABLE:
        pairs, error = conditions.parse(text, name == "--fix")
        if error is not None:
            return None, "%s: %s" % (name, error)
        return text, None
    p = bnfile.parse_probability(text)
    if p is None:
        return None, ("noise must be a probability from 0 to 1, not '%s'"
                      % text)
    return p, None


def command(args):
    """Runs the command line args (without the program); returns (exit
    status, error line or None)."""
    given = {}
    i = 0
    while i < len(args) and args[i].startswith("--"):
        arg = args[i]
        i += 1
        if arg == "--":
            break
        name, eq, text = arg.partition("=")
        if name not in ("--steps", "--scheme", "--noise",
                        "--init-file") + REPEATABLE:
            return 1, ("%s: unknown option '%s' (use --steps, --scheme, "
                       "--noise, --init, --fix or --init-file)" % (PROG, name))
        if not eq:
            if i == len(args):
                return 1, "%s: %s needs a value" % (PROG, name)
            text = args[i]
            i += 1
        if name in given and name not in REPEATABLE:
            return 1, "%s: %s given twice" % (PROG, name)
        value, error = _override(name, text)
        if error is not None:
            return 1, "%s: %s" % (PROG, error)
        if name in REPEATABLE:
            given.setdefault(name, []).append(value)
        else:
            given[name] = value
    rest = args[i:]
    if len(rest) not in (2, 3):
        return 1, USAGE
    overrides = (given.get("--steps"), given.get("--scheme"),
                 given.get("--noise"), given.get("--init"), given.get("--fix"),
                 given.get("--init-file"))
    seed = rest[2] if len(rest) == 3 else None
    return execute(PROG, rest[1], seed, overrides, rest[0])


if __name__ == "__main__":
    finish(*guarded(command, sys.argv[1:]))
