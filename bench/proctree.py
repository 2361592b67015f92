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


def pss_by_mapping(smaps_text):
    """PSS in KiB per mapping of one process's /proc/PID/smaps: a file's base name (a library, a font,
    a cache file), a kernel-named region ("[heap]", "[stack]") or "[anon]" for unnamed memory."""
    totals = {}
    name = None
    for line in smaps_text.splitlines():
        fields = line.split()
        if not fields:
            continue
        if "-" in fields[0] and not fields[0].endswith(":"):
            # A mapping's header: address range, permissions, offset, device, inode[, path].
            path = line.split(None, 5)[5].strip() if len(fields) >= 6 else ""
            if path.endswith(" (deleted)"):
                path = path[: -len(" (deleted)")]
            name = os.path.basename(path) if path.startswith("/") else (path or "[anon]")
        elif fields[0] == "Pss:" and name is not None:
            totals[name] = totals.get(name, 0) + int(fields[1])
    return totals


def process_label(pid):
    """A process's name, with Chromium's helper type (renderer, gpu-process, ...) where it has one."""
    name = _read(f"/proc/{pid}/comm").strip() or "?"
    args = _read(f"/proc/{pid}/cmdline").split("\0")
    for arg in args:
        if arg.startswith("--type="):
            kind = arg[len("--type="):]
            if kind == "utility":
                kind = next((a.split(".")[-1].split("=")[-1] for a in args
                             if a.startswith("--utility-sub-type=")), kind)
            return f"{name} {kind}"
    return name


def thread_stats(pid):
    """{tid: (thread name, voluntary context switches, CPU seconds)} for every thread of pid.
    CPU comes from schedstat (nanoseconds) where the kernel has it, else utime + stime."""
    out = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return out
    for tid in tids:
        base = f"/proc/{pid}/task/{tid}"
        switches = None
        for line in _read(base + "/status").splitlines():
            if line.startswith("voluntary_ctxt_switches:"):
                switches = int(line.split()[1])
                break
        if switches is None:
            continue
        sched = _read(base + "/schedstat").split()
        if sched:
            cpu = int(sched[0]) / 1e9
        else:
            stat = _read(base + "/stat")
            fields = stat[stat.rindex(")") + 2:].split() if stat else []
            cpu = (int(fields[11]) + int(fields[12])) / CLK_TCK if fields else 0.0
        name = "main" if tid == str(pid) else (_read(base + "/comm").strip() or "?")
        out[int(tid)] = (name, switches, cpu)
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
    """Fallback: the launched process and its descendants, found through /proc.

    The bench is child subreaper, so the contender's orphans become its children; but so are
    the X server, bus and window manager it started itself. Children that existed when the tree
    was made (before the contender starts), and any pid in `exclude`, are never counted nor
    killed."""

    kind = "process tree"

    def __init__(self, exclude=()):
        self.root_pid = None
        self.exclude = set(exclude) | set(_children_by_parent().get(os.getpid(), []))

    def preexec(self):
        pass

    def attach(self, pid):
        self.root_pid = pid

    def pids(self, with_zombies=True):
        if self.root_pid is None:
            return []
        children = _children_by_parent()
        # Orphans of the contender are reparented to the bench (the subreaper).
        orphans = [p for p in children.get(os.getpid(), []) if p != self.root_pid and p not in self.exclude]
        found, todo = [], [self.root_pid] + orphans
        while todo:
            pid = todo.pop()
            state = _state(pid)
            if state is None:
                continue
            if with_zombies or state != "Z":
                found.append(pid)
            todo.extend(children.get(pid, []))
        return found

    def cpu_seconds(self):
        return sum(proc_cpu_seconds(pid, with_children=True) for pid in self.pids())

    def populated(self):
        return bool(self.pids(with_zombies=False))

    def kill_all(self, timeout=10.0):
        for pid in self.pids(with_zombies=False):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            # Reap the orphans that died as the bench's children; the launched process is left
            # to whoever started it (subprocess waits for it).
            for pid in self.pids():
                if pid != self.root_pid and _state(pid) == "Z":
                    try:
                        os.waitpid(pid, os.WNOHANG)
                    except ChildProcessError:
                        pass
            if not self.populated():
                break
            time.sleep(0.05)

    def remove(self):
        pass


def _children_by_parent():
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        text = _read(f"/proc/{entry}/stat")
        if text:
            ppid = int(text[text.rindex(")") + 2:].split()[1])
            children.setdefault(ppid, []).append(int(entry))
    return children


def _state(pid):
    """The process's state letter (R, S, Z, ...), or None when it is gone."""
    text = _read(f"/proc/{pid}/stat")
    return text[text.rindex(")") + 2] if text else None


def new_tree(name, exclude=()):
    """A cgroup for one contender, or else its process tree; `exclude` names the bench's own
    helper processes (X server, bus, window manager), which never belong to a contender."""
    group = make_group(name)
    if group is not None:
        return group
    enable_subreaper()
    return ProcessTree(exclude)


class Sampler:
    """Periodic samples of a tree: PSS total, and per thread its name, switches and CPU time."""

    def __init__(self, tree):
        self.tree = tree
        self.pss_samples = []  # (monotonic time, MB)
        self.last_threads = {}  # (pid, tid) -> (process label, thread name, switches, CPU s), latest seen
        self.base_threads = None
        self.window_pids = set()  # processes seen alive since start_window
        self.labels = {}  # pid -> process label, read once

    def sample(self):
        now = time.monotonic()
        pids = self.tree.pids()
        self.pss_samples.append((now, sum(pss_kb(p) for p in pids) / 1024.0))
        for pid in pids:
            if pid not in self.labels:
                self.labels[pid] = process_label(pid)
            for tid, (name, switches, cpu) in thread_stats(pid).items():
                self.last_threads[(pid, tid)] = (self.labels[pid], name, switches, cpu)
                if self.base_threads is not None:
                    self.window_pids.add(pid)

    def start_window(self):
        self.window_pids = set()
        self.sample()
        self.base_threads = dict(self.last_threads)

    def _deltas(self):
        """(process label, thread name, switches, CPU s) since start_window for every thread seen;
        threads born in the window count from zero, threads that ended count up to their last sample."""
        out = []
        for key, (label, name, switches, cpu) in self.last_threads.items():
            if key[0] not in self.window_pids:
                continue
            base = self.base_threads.get(key)
            s0, c0 = (base[2], base[3]) if base else (0, 0.0)
            out.append((label, name, switches - s0, cpu - c0))
        return out

    def window_switches(self):
        """Switches since start_window, threads born in the window counted from zero."""
        self.sample()
        return sum(d[2] for d in self._deltas())

    def breakdown(self, span):
        """Per thread name within each process label, and per process label: wake-ups/s and CPU %
        over the window, most costly first. Call after window_switches (which takes the last sample)."""
        threads, processes = {}, {}
        for label, name, switches, cpu in self._deltas():
            for table, key in ((threads, (label, name)), (processes, label)):
                row = table.setdefault(key, [0, 0.0, 0])
                row[0] += switches
                row[1] += cpu
                row[2] += 1
        pids_by_label = {}
        for pid in self.window_pids:
            pids_by_label.setdefault(self.labels[pid], set()).add(pid)

        def rows(table, named):
            out = [dict(named(key), wakeups=s / span, cpu=100.0 * c / span, count=n)
                   for key, (s, c, n) in table.items()]
            return sorted(out, key=lambda r: (-(r["cpu"] + r["wakeups"] / 10.0), str(r)))

        thread_rows = rows(threads, lambda k: {"process": k[0], "thread": k[1]})
        process_rows = rows(processes, lambda k: {"process": k})
        for r in process_rows:
            r["threads"] = r.pop("count")
            r["count"] = len(pids_by_label.get(r["process"], ()))
        return {"threads": thread_rows, "processes": process_rows}
