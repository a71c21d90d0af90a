# Writes a run as the CSV trace that bltlcheck reads: a header line
# "time,<node>,<node>,..." and one line per step "t,v,v,..." with the step
# number as the time and every node's value as 0 or 1.

import os

_DIGIT = ("0", "1")


def render(names, states):
    """The whole trace text of a run; states[t] is the state of step t."""
    lines = ["time," + ",".join(names)]
    for t, state in enumerate(states):
        lines.append("%d,%s" % (t, ",".join([_DIGIT[v] for v in state])))
    lines.append("")
    return "\n".join(lines)


def write(path, text):
    """Writes the text to the file, replacing it. Returns None, or the
    reason the file could not be written. Plain os calls: the io stack
    would cost more than the simulation of a small model."""
    data = text.encode()
    try:
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o666)
    except OSError as e:
        return e.strerror or str(e)
    error = None
    try:
        while data:
            data = data[os.write(fd, data):]
    except OSError as e:
        error = e.strerror or str(e)
    try:
        os.close(fd)
    except OSError as e:
        error = error or e.strerror or str(e)
    return error
