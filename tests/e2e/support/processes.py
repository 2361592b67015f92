"""Starting helper processes that end with the test, and ending processes by their id."""

import ctypes
import os
import signal
import subprocess

_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    # PR_SET_PDEATHSIG: nothing outlives a harness that is killed by a test runner's timeout.
    _libc.prctl(1, signal.SIGTERM, 0, 0, 0)


def spawn(argv, env=None, cwd=None, stdout=None, stderr=None, pass_fds=(), preexec=None):
    """Starts argv with no input; it gets SIGTERM when this process ends. `preexec` runs in the
    child before it starts, as Popen's preexec_fn."""
    def before():
        _die_with_parent()
        if preexec:
            preexec()
    return subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=stdout,
                            stderr=stderr, pass_fds=pass_fds, preexec_fn=before)


def descendants(pid):
    """Process ids below pid (children, grandchildren, ...), read from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read().decode("latin-1")
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def stop_process(proc, grace=5.0):
    """Ends a Popen by its pid: SIGTERM, then SIGKILL after `grace` seconds."""
    if proc is None or proc.poll() is not None:
        return
    try:
        proc.send_signal(signal.SIGTERM)
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(5)
    except ProcessLookupError:
        pass


def kill_pids(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
