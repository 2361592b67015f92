#!/usr/bin/env python3
"""What grows in a process: samples /proc/PID/smaps, /proc/PID/status and the thread list of one
process (by default the newest WebKitWebProcess whose parent's program path holds --parent) every
--interval seconds, and writes one JSON line a sample to --out. `--report FILE` reads such a file
back and prints, per kind of mapping, what it held first and last and its fitted slope, the single
mappings that grew most, and the threads that came and went.

Kinds of anonymous mapping (what the kernel shows is all there is to go on):
  heap      [heap]: the main arena of glibc's malloc (brk)
  arena     a glibc arena of another thread: an anonymous rw-p mapping starting on a 64 MiB boundary,
            with the rest of its 64 MiB reserved (---p) right after it
  stack     a thread's stack: a rw-p mapping just above a one-page ---p guard
  jit       anonymous memory that can be executed: the script engine's generated code
  mmap      any other anonymous rw-p mapping: glibc's large blocks (over its mmap threshold), the
            script engine's and the graphics' own mappings
  reserved  anonymous ---p: address space only, no memory
File-backed memory is summed apart, and memfd / shared memory (painted buffers) apart from it.

malloc_info of glibc is read once, at the end, with --malloc-info (gdb attaches while the main thread
waits in poll(), never inside an allocation).
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time

from soak import fit  # the soak's own slope, with its 95 % interval

ARENA = 64 << 20
HEADER = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) (\S{4}) \S+ \S+ (\d+)\s*(.*)$")


def read_smaps(pid):
    maps = []
    cur = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            m = HEADER.match(line)
            if m:
                cur = {"start": int(m.group(1), 16), "end": int(m.group(2), 16), "perm": m.group(3),
                       "inode": int(m.group(4)), "name": m.group(5).strip(), "rss": 0, "anon": 0}
                maps.append(cur)
                continue
            key, _, rest = line.partition(":")
            if key in ("Rss", "Anonymous", "Shared_Dirty", "Private_Dirty", "Swap") and cur is not None:
                cur[{"Rss": "rss", "Anonymous": "anon", "Shared_Dirty": "sd", "Private_Dirty": "pd",
                     "Swap": "swap"}[key]] = int(rest.split()[0])
    return maps


def classify(maps):
    """Each mapping's kind, as the module's text says."""
    kinds = []
    for i, m in enumerate(maps):
        size = m["end"] - m["start"]
        name = m["name"]
        prev = maps[i - 1] if i else None
        nxt = maps[i + 1] if i + 1 < len(maps) else None
        if name == "[heap]":
            kind = "heap"
        elif name.startswith("[stack"):
            kind = "stack"
        elif name.startswith("/memfd:") or name.startswith("/dev/shm") or name.startswith("/SYSV"):
            kind = "shm"
        elif name.startswith("[anon:") or (m["inode"] == 0 and not name):
            if "x" in m["perm"]:
                kind = "jit"
            elif m["perm"].startswith("---"):
                kind = "reserved"
            elif (m["start"] % ARENA == 0 and nxt is not None and nxt["perm"].startswith("---")
                  and nxt["start"] == m["end"] and nxt["end"] - m["start"] == ARENA) or (
                      m["start"] % ARENA == 0 and size == ARENA):
                kind = "arena"
            elif prev is not None and prev["perm"].startswith("---") and prev["end"] == m["start"] \
                    and prev["end"] - prev["start"] == 4096 and size >= 64 << 10 and not name:
                kind = "stack"
            else:
                kind = "mmap"
        elif name.startswith("["):
            kind = "special"
        else:
            kind = "file"
        kinds.append(kind)
    return kinds


def status(pid):
    out = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "RssAnon", "RssFile", "RssShmem", "VmSize", "Threads", "VmHWM"):
                out[key] = int(rest.split()[0])
    return out


def threads(pid):
    names = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                names[tid] = f.read().strip()
        except OSError:
            pass
    return names


def sample(pid, t):
    maps = read_smaps(pid)
    kinds = classify(maps)
    groups = {}
    detail = {}
    for m, kind in zip(maps, kinds):
        g = groups.setdefault(kind, [0, 0])
        g[0] += 1
        g[1] += m["rss"]
        if kind not in ("file", "special", "reserved") and m["rss"]:
            detail[f"{kind}:{m['start']:x}:{(m['end'] - m['start']) >> 10}"] = m["rss"]  # KiB; size in the key
    return {"t": t, "status": status(pid), "groups": groups, "threads": threads(pid), "maps": detail}


def find_web(parent_hint):
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/comm") as f:
                if not f.read().startswith("WebKitWebProc"):
                    continue
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ppid, started = int(fields[1]), int(fields[19])
            exe = os.readlink(f"/proc/{ppid}/exe")
        except OSError:
            continue
        if parent_hint in exe:
            found.append((started, int(pid)))
    return max(found)[1] if found else None


# Runs in gdb: malloc_info only while the main thread waits in poll(), never inside malloc.
INFO_GDB = """python
import gdb
gdb.execute("thread 1", to_string=True)
frame = gdb.newest_frame()
if "poll" in (frame.name() or ""):
    gdb.execute('set $f = (void*) fopen("DEST", "w")', to_string=True)
    gdb.execute('call (int) malloc_info(0, $f)', to_string=True)
    gdb.execute('call (int) fclose($f)', to_string=True)
    print("tavrin-info")
end
"""


def malloc_info(pid):
    """glibc's own account of its arenas (malloc_info's XML goes to the process's stderr, which
    gdb reads back through a file)."""
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "info.gdb")
        dest = os.path.join(tmp, "info.xml")
        with open(script, "w") as f:
            f.write(INFO_GDB.replace("DEST", dest))
        for _ in range(40):
            out = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-iex", "set debuginfod enabled off",
                                  "-iex", "set auto-solib-add off", "-ex", "sharedlibrary libc.so", "-x", script],
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120).stdout
            if "tavrin-info" in out:
                with open(dest) as f:
                    return f.read()
            time.sleep(0.05)
    return None


def summarise_info(xml):
    """Per arena: its system memory and the free memory it holds (from malloc_info's XML)."""
    rows = []
    for m in re.finditer(r'<heap nr="(\d+)">(.*?)</heap>', xml, re.S):
        body = m.group(2)
        total = re.search(r'<total type="fast" count="\d+" size="(\d+)"/>\s*<total type="rest" count="\d+" '
                          r'size="(\d+)"/>', body)
        system = re.search(r'<system type="current" size="(\d+)"/>', body)
        free = sum(int(x) for x in total.groups()) if total else 0
        cur = int(system.group(1)) if system else 0
        rows.append((int(m.group(1)), cur, free))
    mmap = re.search(r'<total type="mmap" count="(\d+)" size="(\d+)"/>', xml)
    return rows, (int(mmap.group(1)), int(mmap.group(2))) if mmap else (0, 0)


def report(path, skip, series=0):
    samples = [json.loads(line) for line in open(path) if line.startswith("{")]
    info = [s for s in samples if "malloc_info" in s]
    # A process on its way out shows an empty map: not a sample.
    samples = [s for s in samples if "status" in s and s["status"].get("Threads", 0) > 1 and s["maps"]]
    if series:
        kinds = ("heap", "arena", "mmap", "jit", "stack", "shm")
        print(f"{'s':>7s} {'anon':>6s} " + " ".join(f"{k:>6s}" for k in kinds) + "  threads (MiB)")
        base = set(samples[0]["threads"].values())
        for s in samples[::series]:
            extra = sorted(n for n in s["threads"].values() if n not in base)
            print(f"{s['t']:7.0f} {s['status']['RssAnon'] / 1024:6.1f} "
                  + " ".join(f"{s['groups'].get(k, [0, 0])[1] / 1024:6.1f}" for k in kinds)
                  + f"  {s['status']['Threads']} {' '.join(extra)}")
    fitted = [s for s in samples if s["t"] >= skip]
    first, last = samples[0], samples[-1]
    hours = (last["t"] - first["t"]) / 3600
    print(f"{len(samples)} samples over {hours * 60:.1f} min; slopes fitted after {skip:.0f} s, MiB/h with 95 % interval")
    print(f"{'':14s} {'first MiB':>10s} {'last MiB':>10s} {'slope':>16s}")

    def line(name, get):
        slope, hw = fit([(s["t"] / 3600, get(s) / 1024) for s in fitted])
        ftxt = f"{slope:+7.2f} ± {hw:5.2f}" if slope is not None else ""
        print(f"{name:14s} {get(first) / 1024:10.1f} {get(last) / 1024:10.1f} {ftxt:>16s}")

    for key in ("RssAnon", "RssFile", "RssShmem"):
        line(key, lambda s, k=key: s["status"].get(k, 0))
    for kind in sorted({k for s in samples for k in s["groups"]}):
        line(f"{kind} ({last['groups'].get(kind, [0])[0]})", lambda s, k=kind: s["groups"].get(k, [0, 0])[1])
    slope, hw = fit([(s["t"] / 3600, s["status"]["Threads"]) for s in fitted])
    print(f"threads        {first['status']['Threads']:10d} {last['status']['Threads']:10d} "
          f"{slope:+7.2f} ± {hw:5.2f} /h")
    names = lambda s: sorted(s["threads"].values())  # noqa: E731
    gone = sorted(set(first["threads"]) - set(last["threads"]))
    came = sorted(set(last["threads"]) - set(first["threads"]))
    print("threads gone: " + ", ".join(f"{first['threads'][t]}/{t}" for t in gone))
    print("threads new:  " + ", ".join(f"{last['threads'][t]}/{t}" for t in came))
    counts = {}
    for n in names(last):
        counts[n] = counts.get(n, 0) + 1
    print("threads at the end: " + ", ".join(f"{n}×{c}" if c > 1 else n for n, c in sorted(counts.items())))
    # One mapping by its kind and start: a heap or an arena that grows keeps its start, not its size.
    for s in (first, last):
        merged = {}
        for k, v in s["maps"].items():
            merged[k.rsplit(":", 1)[0]] = merged.get(k.rsplit(":", 1)[0], 0) + v
        s["maps"] = merged
    keys = set(first["maps"]) | set(last["maps"])
    growth = sorted(((last["maps"].get(k, 0) - first["maps"].get(k, 0), k) for k in keys), reverse=True)
    print("mappings that grew most (KiB first -> last):")
    for d, k in growth[:12]:
        print(f"  {k:40s} {first['maps'].get(k, 0):8d} -> {last['maps'].get(k, 0):8d}  {d:+8d}")
    print("mappings that shrank most:")
    for d, k in sorted(growth)[:5]:
        print(f"  {k:40s} {first['maps'].get(k, 0):8d} -> {last['maps'].get(k, 0):8d}  {d:+8d}")
    for s in info:
        rows, mm = summarise_info(s["malloc_info"])
        print(f"malloc_info at {s['t']:.0f} s: {len(rows)} arenas; mmapped blocks {mm[0]} = {mm[1] / 2**20:.1f} MiB")
        for nr, cur, free in rows:
            print(f"  arena {nr:2d}: system {cur / 2**20:7.1f} MiB, free in it {free / 2**20:6.1f} MiB, "
                  f"in use {(cur - free) / 2**20:7.1f} MiB")


def main(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--pid", type=int)
    p.add_argument("--parent", default="/tavrin-", help="a piece of the web process's parent's program path")
    p.add_argument("--interval", type=float, default=30)
    p.add_argument("--minutes", type=float, default=25)
    p.add_argument("--out")
    p.add_argument("--malloc-info", action="store_true", help="read glibc's malloc_info once, at the end")
    p.add_argument("--report", help="print the summary of a samples file")
    p.add_argument("--series", type=int, default=0, help="also print every Nth sample (--report)")
    p.add_argument("--skip", type=float, default=0, help="seconds left out of the slopes (--report)")
    args = p.parse_args(argv)
    if args.report:
        report(args.report, args.skip, args.series)
        return
    pid = args.pid
    deadline = time.monotonic() + 180
    while pid is None and time.monotonic() < deadline:
        pid = find_web(args.parent)
        if pid is None:
            time.sleep(1)
    if pid is None:
        raise SystemExit("no web process found")
    print(f"watching {pid}", file=sys.stderr, flush=True)
    t0 = time.monotonic()
    end = t0 + args.minutes * 60
    with open(args.out, "w") as out:
        while True:
            try:
                out.write(json.dumps(sample(pid, round(time.monotonic() - t0, 1))) + "\n")
            except OSError:
                print("the process is gone", file=sys.stderr)
                return
            out.flush()
            if time.monotonic() >= end:
                break
            time.sleep(max(0.0, min(args.interval, end - time.monotonic())))
        if args.malloc_info:
            xml = malloc_info(pid)
            out.write(json.dumps({"t": round(time.monotonic() - t0, 1), "malloc_info": xml or ""}) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
