# Writes a run as the CSV trace that bltlcheck reads: a header line
# "time,<node>,<node>,..." and one line per step "t,v,v,..." with the step
# number as the time and every node's value as 0 or 1.
#
# A trace that is a regular file, or does not exist yet, is written to a
# new file in the same folder that is then renamed over it, so a write
# that fails part-way (a full disk) leaves the old trace or none, never a
# truncated one. Anything else at the path (a symbolic link, a FIFO, a
# device such as /dev/stdout) is written straight into: replacing it would
# undo the user's set-up, which the drivers leave alone for the same
# reason.

import errno   # built into the interpreter: no file to load
import os
import stat    # loaded at start-up by os

_DIGIT = ("0", "1")
_OPEN = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
_NO_NEW_FILE = (errno.EPERM, errno.EACCES, errno.EROFS)


def render(names, states):
    """The whole trace text of a run; states[t] is the state of step t."""
    lines = ["time," + ",".join(names)]
    for t, state in enumerate(states):
        lines.append("%d,%s" % (t, ",".join([_DIGIT[v] for v in state])))
    lines.append("")
    return "\n".join(lines)


def _reason(e):
    return e.strerror or str(e)


def _write_all(fd, data):
    """Writes every byte and closes fd; returns None or the reason."""
    error = None
    try:
        while data:
            data = data[os.write(fd, data):]
    except OSError as e:
        error = _reason(e)
    try:
        os.close(fd)
    except OSError as e:
        error = error or _reason(e)
    return error


def _temporary(path):
    """Creates a new file beside path; returns (fd, name, None) or (None,
    None, OSError)."""
    folder, base = os.path.split(path)
    stem = os.path.join(folder, ".%s.%d" % (base, os.getpid()))
    for n in range(100):
        name = "%s.%d.tmp" % (stem, n)
        try:
            return os.open(name, _OPEN | os.O_EXCL, 0o666), name, None
        except FileExistsError:
            continue
        except OSError as e:
            return None, None, e
    return None, None, FileExistsError(errno.EEXIST, "File exists")


def write(path, text):
    """Writes the text to the file, replacing it. Returns None, or the
    reason the file could not be written. Plain os calls: the io stack
    would cost more than the simulation of a small model."""
    data = text.encode()
    try:
        mode = os.lstat(path).st_mode
    except FileNotFoundError:
        mode = None
    except OSError as e:
        return _reason(e)
    if mode is not None and not stat.S_ISREG(mode):
        # Not a regular file: write through it, as it is.
        try:
            fd = os.open(path, _OPEN, 0o666)
        except OSError as e:
            return _reason(e)
        return _write_all(fd, data)
    fd, name, failure = _temporary(path)
    if fd is None:
        if mode is not None and failure.errno in _NO_NEW_FILE:
            # A trace that may be written in a folder that may not:
            # replace its contents in place.
            try:
                fd = os.open(path, _OPEN, 0o666)
            except OSError as e:
                return _reason(e)
            return _write_all(fd, data)
        return _reason(failure)
    if mode is not None:
        try:
            os.chmod(fd, mode & 0o7777)
        except OSError:
            pass    # keep the new file's own permissions
    error = _write_all(fd, data)
    if error is None:
        try:
            os.replace(name, path)
            return None
        except OSError as e:
            error = _reason(e)
    try:
        os.unlink(name)
    except OSError:
        pass
    return error
