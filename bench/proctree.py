"""What a process tree costs: CPU, memory (PSS) and voluntary context switches.

A cgroup (v2) holds each contender, so processes that the engine or the browser
spawns, and those that exit early, are all counted. Where no cgroup can be made
(not root, no delegation) the bench falls back to following the process tree
from the launched process, with the bench as child subreaper so orphans stay
in view; CPU of processes that exit without being waited for is then lost.
"""

import ctypes
import os
import signal
import time

PR_SET_CHILD_SUBREAPER = 36
CLK_TCK = os.sysconf("SC_CLK_TCK")


def _cgroup2_root():
    with open("/proc/mounts") as f:
        for line in f:
            fields = line.split()
            if fields[2] == "cgroup2":
                return fields[1]
    return None


def _own_cgroup():
    with open("/proc/self/cgroup") as f:
        for line in f:
            if line.startswith("0::"):
                return line[3:].strip()
    return None


def make_group(name):
    """A fresh cgroup under the bench's own, or None when that is not possible."""
    root, own = _cgroup2_root(), _own_cgroup()
    if not root or own is None:
        return None
    path = os.path.join(root, own.lstrip("/"), name)
    try:
        os.mkdir(path)
        with open(os.path.join(path, "cpu.stat")):
            pass
    except OSError:
        return None
    return CgroupTree(path)


def enable_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def _read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def pss_kb(pid):
    for line in _read(f"/proc/{pid}/smaps_rollup").splitlines():
        if line.startswith("Pss:"):
            return int(line.split()[1])
    return 0


def thread_switches(pid):
    """{tid: voluntary context switches} for every thread of pid."""
    out = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return out
    for tid in tids:
        for line in _read(f"/proc/{pid}/task/{tid}/status").splitlines():
            if line.startswith("voluntary_ctxt_switches:"):
                out[int(tid)] = int(line.split()[1])
                break
    return out


def proc_cpu_seconds(pid, with_children=False):
    text = _read(f"/proc/{pid}/stat")
    if not text:
        return 0.0
    fields = text[text.rindex(")") + 2:].split()
    ticks = int(fields[11]) + int(fields[12])  # utime, stime
    if with_children:
        ticks += int(fields[13]) + int(fields[14])  # cutime, cstime
    return ticks / CLK_TCK


class CgroupTree:
    kind = "cgroup"

    def __init__(self, path):
        self.path = path

    def preexec(self):
        """Runs in the child between fork and exec: joins the group."""
        with open(os.path.join(self.path, "cgroup.procs"), "w") as f:
            f.write(str(os.getpid()))

    def pids(self):
        return [int(p) for p in _read(os.path.join(self.path, "cgroup.procs")).split()]

    def cpu_seconds(self):
        for line in _read(os.path.join(self.path, "cpu.stat")).splitlines():
            if line.startswith("usage_usec"):
                return int(line.split()[1]) / 1e6
        return 0.0

    def populated(self):
        return "populated 1" in _read(os.path.join(self.path, "cgroup.events"))

    def kill_all(self, timeout=10.0):
        kill_file = os.path.join(self.path, "cgroup.kill")
        if os.path.exists(kill_file):
            with open(kill_file, "w") as f:
                f.write("1")
        else:
            for pid in self.pids():
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        deadline = time.monotonic() + timeout
        while self.populated() and time.monotonic() < deadline:
            time.sleep(0.05)

    def remove(self):
        try:
            os.rmdir(self.path)
        except OSError:
            pass


class ProcessTree:
    """Fallback: the launched process and its descendants, found through /proc."""

    kind = "process tree"

    def __init__(self):
        self.root_pid = None

    def preexec(self):
        pass

    def attach(self, pid):
        self.root_pid = pid

    def pids(self):
        if self.root_pid is None:
            return []
        children = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            text = _read(f"/proc/{entry}/stat")
            if text:
                ppid = int(text[text.rindex(")") + 2:].split()[1])
                children.setdefault(ppid, []).append(int(entry))
        # Orphans of the contender are reparented to the bench (the subreaper).
        found, todo = [], [self.root_pid] + [p for p in children.get(os.getpid(), []) if p != self.root_pid]
        while todo:
            pid = todo.pop()
            if os.path.exists(f"/proc/{pid}"):
                found.append(pid)
                todo.extend(children.get(pid, []))
        return found

    def cpu_seconds(self):
        return sum(proc_cpu_seconds(pid, with_children=True) for pid in self.pids())

    def populated(self):
        return bool(self.pids())

    def kill_all(self, timeout=10.0):
        for pid in self.pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                if os.waitpid(-1, os.WNOHANG) == (0, 0):
                    if not self.pids():
                        break
                    time.sleep(0.05)
            except ChildProcessError:
                break

    def remove(self):
        pass


def new_tree(name):
    group = make_group(name)
    if group is not None:
        return group
    enable_subreaper()
    return ProcessTree()


class Sampler:
    """Periodic samples of a tree: PSS total and per-thread switch counts."""

    def __init__(self, tree):
        self.tree = tree
        self.pss_samples = []  # (monotonic time, MB)
        self.last_switches = {}  # (pid, tid) -> count, latest seen
        self.base_switches = None

    def sample(self):
        now = time.monotonic()
        pids = self.tree.pids()
        self.pss_samples.append((now, sum(pss_kb(p) for p in pids) / 1024.0))
        for pid in pids:
            for tid, count in thread_switches(pid).items():
                self.last_switches[(pid, tid)] = count

    def start_window(self):
        self.sample()
        self.base_switches = dict(self.last_switches)

    def window_switches(self):
        """Switches since start_window, threads born in the window counted from zero."""
        self.sample()
        return sum(count - self.base_switches.get(key, 0) for key, count in self.last_switches.items())
