#!/usr/bin/env python3
"""Start-up time and memory of Tavrin under its own Xvfb, openbox and session bus.

For each run: exec -> window mapped, exec -> page loaded (the probe page's own load report, taken
at the page's clock), and after --settle seconds the PSS of the whole process tree (the program
and the engine's processes: the sum of Pss in /proc/PID/smaps_rollup). With --page clock the
real clock page from html/ is shown instead; its load time cannot be read from outside, so only
the window time and the memory are given.

--libraries N adds each run's N largest mappings by PSS summed over the tree (a library counts once
per process that maps it, shared pages split between them): where the memory goes.

Usage: bench/startup_memory.py [--runs N] [--settle S] [--page probe|clock] [--libraries N] [--json FILE]
Environment: TAVRIN_EXE (default build/tavrin).
"""

import argparse
import json
import os
import shutil
import statistics
import sys
import time

import e2e_tooling  # noqa: F401  (first: the tests' tooling as support)
import support  # noqa: F401  (next: may re-run this script under the system python3)
from proctree import pss_by_mapping, pss_kb
from support.locations import EXE, REPO
from support.processes import descendants
from support.program import Program
from support.session import Session


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def read_text(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def one_run(session, page, settle, libraries=0):
    program = Program(session)
    if page == "clock":
        shutil.rmtree(os.path.join(program.folder, "html"))
        shutil.copytree(os.path.join(REPO, "html"), os.path.join(program.folder, "html"))
    try:
        program.start()
        program.wait_window(timeout=60)
        mapped = time.monotonic() - program.started_at
        loaded = None
        if page == "probe":
            report = program.wait_loaded(timeout=60)
            loaded = report["t"] / 1000.0 - program.started_wall
        time.sleep(settle)
        program.assert_alive()
        tree = [program.pid] + descendants(program.pid)
        parts = {pid: (process_name(pid), pss_kb(pid)) for pid in tree}
        by_mapping = {}
        if libraries:
            for pid in tree:
                for name, kib in pss_by_mapping(read_text(f"/proc/{pid}/smaps")).items():
                    by_mapping[name] = by_mapping.get(name, 0) + kib
        top = sorted(by_mapping.items(), key=lambda kv: -kv[1])[:libraries]
        return {"mapped_s": mapped, "loaded_s": loaded, "mappings_mib": {n: kib / 1024.0 for n, kib in top},
                "pss_mib": sum(kib for _, kib in parts.values()) / 1024.0,
                "processes": {f"{name} ({pid})": kib / 1024.0 for pid, (name, kib) in parts.items()}}
    finally:
        program.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--settle", type=float, default=30.0, help="seconds before PSS is read")
    parser.add_argument("--page", choices=("probe", "clock"), default="probe")
    parser.add_argument("--libraries", type=int, default=0, metavar="N",
                        help="also list the N largest mappings by PSS over the tree")
    parser.add_argument("--json", help="also write the results to this file")
    args = parser.parse_args()

    if not os.access(EXE, os.X_OK):
        sys.exit(f"no executable at {EXE}: build first or set TAVRIN_EXE")
    session = Session().start()
    runs = []
    try:
        for i in range(args.runs):
            r = one_run(session, args.page, args.settle, args.libraries)
            runs.append(r)
            loaded = f"{r['loaded_s'] * 1000:.0f} ms" if r["loaded_s"] is not None else "n/a"
            print(f"run {i + 1}: window mapped {r['mapped_s'] * 1000:.0f} ms, page loaded {loaded}, "
                  f"PSS {r['pss_mib']:.1f} MiB after {args.settle:g} s", flush=True)
            for name, mib in sorted(r["processes"].items(), key=lambda kv: -kv[1]):
                print(f"    {mib:7.1f} MiB  {name}")
            for name, mib in r["mappings_mib"].items():
                print(f"    {mib:7.1f} MiB  mapping {name}")
    finally:
        session.stop()

    def median(key):
        values = [r[key] for r in runs if r[key] is not None]
        return statistics.median(values) if values else None
    summary = {"page": args.page, "runs": len(runs), "settle_s": args.settle,
               "mapped_ms": median("mapped_s") * 1000,
               "loaded_ms": median("loaded_s") * 1000 if median("loaded_s") is not None else None,
               "pss_mib": median("pss_mib")}
    print(f"median of {len(runs)}: window mapped {summary['mapped_ms']:.0f} ms"
          + (f", page loaded {summary['loaded_ms']:.0f} ms" if summary["loaded_ms"] is not None else "")
          + f", PSS {summary['pss_mib']:.1f} MiB")
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"summary": summary, "runs": runs}, f, indent=2)


if __name__ == "__main__":
    main()
