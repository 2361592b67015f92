#!/usr/bin/env python3
"""What a flood of page messages costs the program's saves: runs the program on bench/save_flood.html
(a page that posts changes to tavrin.ini far faster than a person could) and counts, on the main
thread, the renames and syncs of its saves (strace -c), the bytes it wrote to the disk
(/proc/PID/io write_bytes) and its peak resident memory (VmHWM), until the page's last change is
on disk. Halfway through each flood a second start asks the clock to come forward; whether the
clock answered (the second start ends with status 0 and no "does not answer") is reported too.

Cases: the page posting 600 "store:" changes a second for --seconds on a 12 KB and on a 688 KB
tavrin.ini, the same with values of 30,000 characters, and 1,000 identical "alarms:" messages.

  bench/save_flood.py build/tavrin [--also LABEL=PATH ...] [--seconds 10] [--out FILE.md]
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

import e2e_tooling  # noqa: F401  (first: the tests' tooling as support)
from support.locations import copy_program
from support.processes import descendants, kill_pids, spawn, stop_process
from support.xsession import XSession

HERE = os.path.dirname(os.path.abspath(__file__))

TRACED = "rename,renameat,renameat2,fsync,fdatasync"


def seed(size):
    """A tavrin.ini of about size bytes: an alarms list and a zone, and page entries to fill it."""
    text = "[clock]\ntimezone=Europe/Paris\n[page]\n"
    i = 0
    while len(text) < size - 100:
        text += f"fill.{i}=" + "x" * min(4000, size - 100 - len(text)) + "\n"
        i += 1
    return text


def child_of(pid, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                kids = f.read().split()
            if kids:
                return int(kids[0])
        except OSError:
            pass
        time.sleep(0.02)
    raise RuntimeError("the program did not start under strace")


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(rf"^{field}:\s+(\d+)", f.read(), re.M).group(1))


def io_field(pid, field):
    with open(f"/proc/{pid}/io") as f:
        return int(re.search(rf"^{field}: (\d+)", f.read(), re.M).group(1))


def calls(summary):
    """{syscall: calls} from strace -c's table."""
    found = {}
    for line in summary.splitlines():
        parts = line.split()
        if len(parts) >= 5 and parts[-1] in TRACED.split(","):
            found[parts[-1]] = int(parts[3])
    return found


def run_case(session, exe, case, seconds, limit):
    folder = tempfile.mkdtemp(prefix="flood-", dir=session.tmp)
    copy_program(exe, folder)
    shutil.copy2(os.path.join(HERE, "save_flood.html"), os.path.join(folder, "flood.html"))
    ini = os.path.join(folder, "tavrin.ini")
    with open(ini, "w") as f:
        f.write(seed(case["size"]))
    query = case["query"].format(seconds=seconds)
    url = f"file://{folder}/flood.html?{query}"
    summary_path = os.path.join(folder, "strace.txt")
    env = session.base_env()
    with open(os.path.join(folder, "stderr.log"), "wb") as err:
        strace = spawn(["strace", "-c", "-o", summary_path, "-e", f"trace={TRACED}", os.path.join(folder, "tavrin"),
                        url], env=env, cwd=folder, stdout=subprocess.DEVNULL, stderr=err)
    pid = child_of(strace.pid)
    started = time.monotonic()
    expected = case["final"](seconds)
    second = None
    ok = False
    while time.monotonic() - started < limit:
        try:
            with open(ini, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            text = ""
        if "flood.done=1" in text and all(line in text for line in expected):
            ok = True
            break
        if second is None and time.monotonic() - started > case["second_at"](seconds):
            asked = time.monotonic()
            with open(os.path.join(folder, "second.err"), "wb") as err:
                again = spawn([os.path.join(folder, "tavrin"), url], env=env, cwd=folder,
                              stdout=subprocess.DEVNULL, stderr=err)
            try:
                status = again.wait(60)
            except subprocess.TimeoutExpired:
                # Waiting on its message box, as an older clock's "does not answer" did.
                stop_process(again)
                status = "none (still waiting)"
            second = (status, time.monotonic() - asked)
        time.sleep(0.05)
    elapsed = time.monotonic() - started
    if not os.path.exists(f"/proc/{pid}/status"):
        with open(os.path.join(folder, "stderr.log"), errors="replace") as f:
            raise RuntimeError(f"the program ended: {f.read()[-2000:]}")
    peak = status_kb(pid, "VmHWM")
    written = io_field(pid, "write_bytes")
    below = descendants(pid)
    os.kill(pid, signal.SIGTERM)
    strace.wait(30)
    kill_pids(below)
    stop_process(strace)
    with open(summary_path) as f:
        counted = calls(f.read())
    with open(os.path.join(folder, "second.err"), errors="replace") if second else open(os.devnull) as f:
        second_err = f.read()
    return {
        "case": case["name"], "drained": ok, "seconds": elapsed,
        "renames": sum(counted.get(n, 0) for n in ("rename", "renameat", "renameat2")),
        "fsyncs": counted.get("fsync", 0) + counted.get("fdatasync", 0),
        "written_mb": written / 1e6, "peak_mb": peak / 1024,
        "second": second, "no_answer": "does not answer" in second_err,
    }


CASES = [
    {"name": "store 600/s, 12 KB file", "size": 12 * 1024, "query": "kind=store&rate=600&seconds={seconds}",
     "final": lambda s: [f"flood.k={600 * s}\n"], "second_at": lambda s: s / 2},
    {"name": "store 600/s, 688 KB file", "size": 688 * 1024, "query": "kind=store&rate=600&seconds={seconds}",
     "final": lambda s: [f"flood.k={600 * s}\n"], "second_at": lambda s: s / 2},
    {"name": "store 600/s of 30 KB values, 12 KB file", "size": 12 * 1024,
     "query": "kind=store&rate=600&seconds={seconds}&pad=30000",
     "final": lambda s: [f"flood.k={600 * s};x"], "second_at": lambda s: s / 2},
    {"name": "1,000 identical alarms:", "size": 12 * 1024, "query": "kind=alarms&count=1000",
     "final": lambda s: ['list=[{"n":1}]\n'], "second_at": lambda s: 0.5},
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("exe")
    parser.add_argument("--also", action="append", default=[], help="LABEL=PATH of another build")
    parser.add_argument("--seconds", type=int, default=10, help="how long each store flood posts")
    parser.add_argument("--limit", type=float, default=120, help="give up waiting for the last change after this")
    parser.add_argument("--out", help="write the table to this Markdown file too")
    parser.add_argument("--only", help="run only the cases whose name holds this text")
    args = parser.parse_args()
    builds = [("tavrin", args.exe)] + [tuple(a.split("=", 1)) for a in args.also]
    session = XSession().start()
    rows = []
    try:
        for case in [c for c in CASES if not args.only or args.only in c["name"]]:
            for label, exe in builds:
                r = run_case(session, os.path.abspath(exe), case, args.seconds, args.limit)
                r["build"] = label
                rows.append(r)
                print(r, flush=True)
    finally:
        session.stop()
    lines = ["| case | build | last change on disk after | renames | fsyncs | written | peak RSS | second start |",
             "|---|---|---|---|---|---|---|---|"]
    for r in rows:
        second = "-" if not r["second"] else (
            f"status {r['second'][0]} in {r['second'][1]:.1f} s" + (", \"does not answer\"" if r["no_answer"] else ""))
        drained = f"{r['seconds']:.1f} s" if r["drained"] else f"not after {r['seconds']:.0f} s"
        lines.append(f"| {r['case']} | {r['build']} | {drained} | {r['renames']} | {r['fsyncs']} | "
                     f"{r['written_mb']:.1f} MB | {r['peak_mb']:.0f} MB | {second} |")
    table = "\n".join(lines)
    print(table)
    if args.out:
        with open(args.out, "w") as f:
            f.write(table + "\n")


if __name__ == "__main__":
    main()
