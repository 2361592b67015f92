#!/usr/bin/env python3
"""What the web extension's trim gives back: two copies of the real program on the real page side
by side, one with its web extension beside it and one without, do the same work (view switches
through the page's keys), and the web process of each is sampled before the work, right after it
and once a trim had time to come (RssAnon from /proc/PID/status, Pss from smaps_rollup). The
copy with the extension runs with the tests' call-logging shim, which records each trim.

Usage: bench/trim_memory.py [--switches 20] [--rounds 2] [--settle 150]
Environment: TAVRIN_EXE (default build/tavrin).
"""

import argparse
import os
import shutil
import sys
import time

import e2e_tooling  # noqa: F401  (first: the tests' tooling as support)
from support.call_log import CallLog, build_shim
from support.engine import web_processes
from support.locations import EXE, EXTENSION_FOLDER
from support.real_page import RealPageProgram
from support.session import Session
from support.waiting import wait_for


VIEWS = ["t", "s", "w", "c"]


def kib(pid, path, key):
    with open(f"/proc/{pid}/{path}", encoding="utf-8") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def sample(pid):
    return kib(pid, "status", "RssAnon"), kib(pid, "smaps_rollup", "Pss")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--switches", type=int, default=20, help="view switches per round")
    parser.add_argument("--rounds", type=int, default=2, help="rounds of work, each followed by --settle")
    parser.add_argument("--settle", type=float, default=150, help="seconds of quiet after each round")
    args = parser.parse_args()
    if not os.access(EXE, os.X_OK):
        sys.exit(f"no executable at {EXE}: build first or set TAVRIN_EXE")

    session = Session().start()
    calls = CallLog(session.tmp)
    shim = build_shim(session.tmp)
    programs = {}
    try:
        for label in ("trim", "no trim"):
            env = {"TZ": "Europe/Berlin", **(calls.env(shim) if label == "trim" else {})}
            program = RealPageProgram(session, env=env)
            if label == "no trim":
                shutil.rmtree(os.path.join(program.folder, EXTENSION_FOLDER))
            program.start()
            program.wait_page()
            programs[label] = (program, wait_for(lambda: web_processes(program), 20, "a web process")[0])
        started = time.time()
        time.sleep(args.settle)
        rows = [("start, settled", {label: sample(web) for label, (_, web) in programs.items()})]
        for round_no in range(1, args.rounds + 1):
            for i in range(args.switches):
                for program, _ in programs.values():
                    program.keys(VIEWS[i % len(VIEWS)])
            for program, _ in programs.values():
                program.keys("c")
            rows.append((f"after {args.switches} switches ({round_no})",
                         {label: sample(web) for label, (_, web) in programs.items()}))
            time.sleep(args.settle)
            rows.append((f"{args.settle:g} s later ({round_no})",
                         {label: sample(web) for label, (_, web) in programs.items()}))
        print(f"web process, MiB ({os.cpu_count()} cores, load {os.getloadavg()[0]:.1f})")
        print("| when | RssAnon trim | RssAnon no trim | Pss trim | Pss no trim |")
        print("|---|---|---|---|---|")
        for when, figures in rows:
            t, n = figures["trim"], figures["no trim"]
            print(f"| {when} | {t[0] / 1024:.1f} | {n[0] / 1024:.1f} | {t[1] / 1024:.1f} | {n[1] / 1024:.1f} |")
        trims = [stamp - started for name, stamp, _ in calls.records() if name == "malloc_trim"]
        print("trims at " + ", ".join(f"{t:.0f}" for t in trims) + " s after the start" if trims else "no trim")
    finally:
        for program, _ in programs.values():
            program.stop()
        session.stop()


if __name__ == "__main__":
    main()
