#!/usr/bin/env python3
"""What one ring costs the web process's memory: runs the real program on a copy of the page that
rings again and again, and samples the web process's anonymous memory after each ring.

The copy gets a driver script (bench/ring_driver.js) that starts a ring through the page's own
ringer, lets it sound for --ring seconds, answers it and waits --gap seconds, --rings times over; it
reports each step to the loopback server the end-to-end tests use, and this script samples
/proc/PID/status of the web process at each report. --variant replaces a part of the ring with a
stand-in, to tell which part grows the memory:

  full      the page as it is
  none      no ring at all: the driver's own reports only (the floor)
  notone    the tone player does nothing
  noview    the ringing view draws nothing
  toneonly  the tone player alone, started and stopped as the ringer does
  closectx  the tone player alone, its audio context closed after each ring and made anew
  alarm     a stored alarm rings out unanswered (missed, stored, its notice shown)
  alarmnotone  the same, the tone player a stand-in

After each ring the driver also reports what the page holds (its elements, the notices' elements,
its timers still to run, the characters it keeps in localStorage): counts that climb ring after ring
are the page's own; memory that grows while they stay flat is the engine's or its allocator's
(bench/ring_counts.js reads the same page's DOM and JS heap counters in Chromium).

Writes a table to stdout and every sample to --csv when given.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import e2e_tooling  # noqa: F401  (first: the tests' tooling as support)
import clock_bench
import proctree
import soak
from support.locations import copy_program
from support.probe_server import ProbeServer

HERE = os.path.dirname(os.path.abspath(__file__))

VARIANTS = ("full", "none", "notone", "noview", "toneonly", "closectx", "alarm", "alarmnotone")


def web_process(tree):
    for pid in tree.pids():
        if "WebKitWebProc" in proctree.process_label(pid):
            return pid
    return None


def thread_cpu(pid):
    """CPU seconds of the web process's threads by name: which of them wake between rings."""
    return {f"{name}/{tid}": cpu for tid, (name, _, cpu) in proctree.thread_stats(pid).items()}


# Runs in gdb: calls malloc_trim(0) only while the main thread waits in poll() for its next event;
# stopped inside malloc with an arena locked, the call would wait on that lock for ever.
TRIM_GDB = """python
import gdb
gdb.execute("thread 1", to_string=True)
frame = gdb.newest_frame()
if "poll" in (frame.name() or ""):
    gdb.execute("call (int) malloc_trim(0)", to_string=True)
    print("tavrin-trimmed")
end
"""


def trim(pid):
    """Has glibc give the freed memory it keeps back to the system (malloc_trim(0) through gdb); what
    RssAnon keeps after it is memory in use, not the allocator's retention. None when the main thread
    was never found idle."""
    with tempfile.NamedTemporaryFile("w", suffix=".gdb") as script:
        script.write(TRIM_GDB)
        script.flush()
        for _ in range(40):
            # Only libc's symbols: reading the engine's takes minutes.
            out = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-iex", "set debuginfod enabled off",
                                  "-iex", "set auto-solib-add off", "-ex", "sharedlibrary libc.so", "-x", script.name],
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120).stdout
            if "tavrin-trimmed" in out:
                return soak.anon_kib(pid)
            time.sleep(0.05)
    return None


def page_copy(src, dest, cfg, speed):
    shutil.copytree(src, dest)
    if speed:
        # The fast soak's clock, before every other script: the page's timers and the driver's
        # run `speed` times faster, the audio graph on real time.
        clock = {"speed": speed, "start": int(time.time() * 1000), "alarms": "[]", "prefs": "{}"}
        with open(os.path.join(dest, "soak-clock.js"), "w") as f:
            f.write("window.soakClockConfig = " + json.dumps(clock) + ";\n" + soak.FAST_CLOCK_JS)
    shutil.copy2(os.path.join(HERE, "ring_driver.js"), os.path.join(dest, "ring-driver.js"))
    with open(os.path.join(dest, "ring-driver-config.js"), "w") as f:
        f.write("window.ringDriverConfig = " + json.dumps(cfg) + ";\n")
    index = os.path.join(dest, "index.html")
    with open(index, encoding="utf-8") as f:
        html = f.read()
    tag = '<script src="ring-driver-config.js"></script>\n<script src="ring-driver.js"></script>\n'
    if speed:
        html = html.replace("<script", '<script src="soak-clock.js"></script>\n<script', 1)
    pos = html.find('<script src="main.js">')
    if pos < 0:
        raise RuntimeError("index.html has no main.js script to put the driver before")
    with open(index, "w", encoding="utf-8") as f:
        f.write(html[:pos] + tag + html[pos:])


def run(args):
    tmp = tempfile.mkdtemp(prefix="tavrin-ringmem-")
    session = clock_bench.Session(tmp)
    probe = ProbeServer()
    tree = None
    proc = None
    log = None
    rows = []
    pages = {}
    trimmed = {}
    try:
        run_id = probe.new_run()
        app = os.path.join(tmp, "app")
        os.makedirs(app)
        copy_program(args.tavrin, app)
        cfg = {"url": f"http://127.0.0.1:{probe.port}/report/{run_id}", "variant": args.variant,
               "rings": args.rings, "ringMs": int(args.ring * 1000), "gapMs": int(args.gap * 1000),
               "tone": args.tone, "toneSeconds": args.tone_seconds}
        page_copy(os.path.join(os.path.dirname(args.tavrin), "html"), os.path.join(app, "html"), cfg, args.speed)
        with open(os.path.join(app, "tavrin.ini"), "w") as f:
            alarm = {"v": 1, "id": "drive", "time": "03:00", "label": "Drive", "days": [], "enabled": True,
                     "snooze": 10, "tone": args.tone, "volume": 0.5, "ring": 600}
            f.write("[clock]\nfullscreen=0\n[alarms]\nlist=" + json.dumps([alarm], separators=(",", ":")) + "\n")
        env = session.base_env(os.path.join(tmp, "home"))
        env.update(dict(kv.split("=", 1) for kv in args.env))
        tree = proctree.new_tree(f"tavrin-ringmem-{os.getpid()}", exclude=session.pids())
        log = open(os.path.join(tmp, "output.log"), "wb")
        proc = subprocess.Popen([os.path.join(app, "tavrin")], env=env, cwd=tmp, stdin=subprocess.DEVNULL,
                                stdout=log, stderr=log, preexec_fn=tree.preexec, start_new_session=True)
        if isinstance(tree, proctree.ProcessTree):
            tree.attach(proc.pid)
        seen = 0
        start = probe.wait_report(run_id, "ready", timeout=120)
        seen = probe.get_reports(run_id).index(start) + 1
        web = web_process(tree)
        if web is None:
            raise RuntimeError("no web process found")
        print(f"web process {web}", file=sys.stderr, flush=True)
        t0 = time.monotonic()
        rows.append(("ready", 0, soak.anon_kib(web), 0.0, None))
        last_cpu = thread_cpu(web)
        while True:
            r = probe.wait_report(run_id, "step", timeout=(args.ring + args.gap) / max(1, args.speed) + 120, after=seen)
            seen = probe.get_reports(run_id).index(r) + 1
            kib = soak.anon_kib(web)
            rows.append((r["what"], r["i"], kib, time.monotonic() - t0, r.get("audio")))
            if r["what"] == "quiet":
                pages[r["i"]] = r.get("page")
                # CPU of each thread over the gap between rings, where nothing should run.
                cpu = thread_cpu(web)
                rows[-1] = rows[-1] + ({k: cpu[k] - last_cpu.get(k, 0) for k in cpu},)
                if args.trim:
                    kib = trim(web)
                    if kib is not None:
                        trimmed[r["i"]] = kib
            if r["what"] == "rung":
                last_cpu = thread_cpu(web)
            if r["what"] == "done":
                break
            if proc.poll() is not None:
                raise RuntimeError(f"the program exited with status {proc.returncode}")
        return rows, web, pages, trimmed
    finally:
        if tree:
            tree.kill_all()
        if proc:
            proc.wait()
        if log:
            log.close()
            if args.keep_log:
                shutil.copy2(os.path.join(tmp, "output.log"), args.keep_log)
        if tree:
            tree.remove()
        probe.close()
        session.close()
        shutil.rmtree(tmp, ignore_errors=True)


def main(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("tavrin", help="the program, with its html/ beside it")
    p.add_argument("--variant", choices=VARIANTS, default="full")
    p.add_argument("--rings", type=int, default=20)
    p.add_argument("--ring", type=float, default=3.0, help="seconds each ring sounds before it is answered")
    p.add_argument("--gap", type=float, default=3.0, help="seconds between a ring's end and the next")
    p.add_argument("--tone", default="chime")
    p.add_argument("--tone-seconds", type=int, default=600, choices=(15, 30, 60, 120, 300, 600),
                   help="the sound's own length (a ring's length); shorter than --ring, it runs out before the answer")
    p.add_argument("--speed", type=int, default=0,
                   help="the page's clock (and the driver's) this many times faster, as in the fast soak; "
                        "--ring and --gap are then in the page's time")
    p.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                   help="an environment variable for the program (experiments)")
    p.add_argument("--trim", action="store_true",
                   help="after each ring's sample, have the web process's glibc return its freed memory "
                        "(malloc_trim through gdb, once its main thread waits for events) and sample again: what stays "
                        "is in use")
    p.add_argument("--csv", help="write every sample here")
    p.add_argument("--keep-log", help="copy the program's output here")
    args = p.parse_args(argv)
    rows, _, pages, trimmed = run(args)
    quiet = [r for r in rows if r[0] == "quiet"]
    rung = [r for r in rows if r[0] == "rung"]
    if args.csv:
        with open(args.csv, "w") as f:
            f.write("what,ring,anon_kib,seconds\n")
            for r in rows:
                f.write(f"{r[0]},{r[1]},{r[2]},{r[3]:.1f}\n")
    ready = rows[0][2]
    print(f"variant {args.variant}: ready {ready / 1024:.1f} MiB; audio while ringing: "
          + ", ".join(sorted({str(r[4]) for r in rung})))
    for r in quiet:
        busy = sorted(((v, k) for k, v in r[5].items() if v > 0.005), reverse=True)[:4]
        page = pages.get(r[1]) or {}
        held = "page " + " ".join(f"{k} {page[k]}" for k in ("elements", "notices", "timers", "stored") if k in page)
        if r[1] in trimmed:
            held = f"trimmed {trimmed[r[1]] / 1024:.1f} MiB  " + held
        print(f"  after ring {r[1] + 1:3d}: {r[2] / 1024:7.1f} MiB  audio {r[4]}  {held}  gap CPU: "
              + ", ".join(f"{k} {v:.2f}s" for v, k in busy))
    if len(quiet) >= 3:
        steps = [(b[2] - a[2]) / 1024 for a, b in zip(quiet, quiet[1:])]
        half = len(quiet) // 2
        print(f"  per ring: mean {statistics.fmean(steps):+.2f} MiB, median {statistics.median(steps):+.2f}; "
              f"second half {(quiet[-1][2] - quiet[half][2]) / 1024 / (len(quiet) - 1 - half):+.2f} MiB/ring; "
              f"first->last {(quiet[-1][2] - quiet[0][2]) / 1024:+.1f} MiB over {len(quiet) - 1} rings")
    kept = [(r[1], trimmed[r[1]]) for r in quiet if r[1] in trimmed]
    if len(kept) >= 3:
        half = len(kept) // 2
        print(f"  trimmed: second half {(kept[-1][1] - kept[half][1]) / 1024 / (len(kept) - 1 - half):+.2f} MiB/ring; "
              f"first->last {(kept[-1][1] - kept[0][1]) / 1024:+.1f} MiB over {len(kept) - 1} rings")
    # Two samples make a noisy slope: a least-squares line through the second half's, with its 95 % interval.
    for name, series in (("sampled", [(r[1], r[2]) for r in quiet]), ("trimmed", kept)):
        if len(series) >= 6:
            slope, hw = soak.fit([(i, kib / 1024) for i, kib in series[len(series) // 2:]])
            if slope is not None:
                print(f"  {name}, fitted over the second half: {slope:+.3f} ± {hw:.3f} MiB/ring")


if __name__ == "__main__":
    main(sys.argv[1:])
