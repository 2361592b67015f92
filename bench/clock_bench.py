#!/usr/bin/env python3
"""What a once-a-second clock costs while it runs: Tavrin against what a user could run instead.

Runs each contender windowed (1100 x 820), full screen and with a minute display, for several
rounds, on its own Xvfb (1920 x 1080), session bus and openbox, and prints medians with their
min-max. By default the contenders run at the same time, their steady states over the same seconds
(together.py); --no-together runs them one after another on one X server, in interleaved rounds.
See bench/README.md for what each figure means and how it is taken.
"""

import argparse
import json
import math
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from urllib.parse import quote

import e2e_tooling  # noqa: F401  (first: the tests' tooling as support)
import proctree  # noqa: E402
import report  # noqa: E402
import together  # noqa: E402
from support.probe_server import ProbeServer  # noqa: E402  (the tests' loopback server)
from support.locations import copy_program  # noqa: E402
from support.waiting import HarnessError  # noqa: E402
from support.xsession import XSession  # noqa: E402  (the tests' X session)
from xwatch import XWatch  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SCREEN = (1920, 1080)
WINDOW = (1100, 820)
STARTUP_TIMEOUT = 60.0
# The kind of report that probe.js sends.
PROBE_REPORT = "bench"
SAMPLE_EVERY = 1.0
CHROMIUM_FLAGS = [
    "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--no-default-browser-check",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--password-store=basic",
]


def env_default(name, default, kind=str):
    value = os.environ.get(name)
    return kind(value) if value not in (None, "") else default


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("tavrin", help="path to the tavrin executable (its html/ beside it)")
    p.add_argument("--seconds", type=float, default=env_default("BENCH_SECONDS", 60.0, float),
                   help="steady-state measuring time per run (BENCH_SECONDS, default 60)")
    p.add_argument("--warmup", type=float, default=env_default("BENCH_WARMUP", 30.0, float),
                   help="seconds between the first face and the measuring window (BENCH_WARMUP, default 30)")
    p.add_argument("--rounds", type=int, default=env_default("BENCH_ROUNDS", 3, int),
                   help="rounds, at least 3 for the published figures (BENCH_ROUNDS, default 3)")
    p.add_argument("--only", default=env_default("BENCH_ONLY", ""),
                   help="comma-separated contenders to run (tavrin, chromium, xclock, gnome-clocks and any --also "
                        "label)")
    p.add_argument("--modes", default=env_default("BENCH_MODES", "window,full,minutes"),
                   help="comma-separated: window, full, minutes (windowed, the page's seconds hidden, xclock "
                        "showing hours and minutes); BENCH_MODES")
    p.add_argument("--also", action="append", default=[], metavar="LABEL=PATH",
                   help="another tavrin build to run beside the first, e.g. before=/tmp/old/tavrin")
    p.add_argument("--env", action="append", default=[], metavar="LABEL:NAME=VALUE",
                   help="an environment variable for one contender (experiments only)")
    p.add_argument("--no-probe", action="store_true", help="run the page unchanged (no page-side tick lag)")
    p.add_argument("--out", default=env_default("BENCH_OUT", os.path.join(HERE, "out")),
                   help="folder for results.json, RESULTS.md and logs (default bench/out)")
    p.add_argument("--keep", action="store_true", help="keep the temporary folder (logs, profiles)")
    p.add_argument("--together", action=argparse.BooleanOptionalAction,
                   default=env_default("BENCH_TOGETHER", "1") != "0",
                   help="run the contenders at the same time, each on its own X server, their steady states "
                        "over the same seconds, and take the CPU ratios round by round (the default; "
                        "--no-together or BENCH_TOGETHER=0 runs them one after another)")
    # One contender's bench in a side-by-side run: the rendezvous folder, how many meet there, and its place.
    p.add_argument("--sync", help=argparse.SUPPRESS)
    args = p.parse_args(argv)
    if args.rounds < 1 or args.seconds <= 0 or args.warmup < 0:
        p.error("rounds must be at least 1, seconds above 0 and warmup not negative")
    return args


class Contender:
    def __init__(self, label, kind, exe=None):
        self.label, self.kind, self.exe = label, kind, exe
        self.env = {}


class Session(XSession):
    """The private X server, session bus and window manager that every run shares: the tests'
    X session, with the X server in a process group of its own for its CPU time. Each run gets
    the tests' environment for the program (`base_env`) with a fresh home folder of its own."""

    def __init__(self, tmp):
        self.watch = None
        self.xtree = proctree.make_group(f"tavrin-bench-{os.getpid()}-xserver")
        super().__init__(tmp, screen=SCREEN, dpi=None, wm_args=["--sm-disable"],
                         xserver_preexec=self.xtree.preexec if self.xtree else None)
        try:
            self.start()
            self.watch = XWatch(self.display_name)
        except HarnessError as e:
            self.close()
            raise RuntimeError(str(e)) from None
        except BaseException:
            # Whatever started must not outlive a session that failed to start.
            self.close()
            raise

    def pids(self):
        """The X server, bus and window manager: never part of a contender's process tree."""
        return [p.pid for p in self.procs]

    def xserver_cpu(self):
        return self.xtree.cpu_seconds() if self.xtree else proctree.proc_cpu_seconds(self.xserver.pid)

    def close(self):
        if self.watch:
            self.watch.close()
            self.watch = None
        self.stop()
        if self.xtree:
            self.xtree.kill_all()
            self.xtree.remove()


MODES = ("window", "full", "minutes")
# Contenders without the clock page: no probe, and the bench asks their window manager for full screen.
PAGELESS = ("xclock", "gnome-clocks")
# The page's stored preferences with its seconds hidden: in tavrin.ini for the program, in the
# browser's own storage for Chromium (a fresh profile each run).
MINUTES_PREFS = json.dumps({"seconds": False}, separators=(",", ":"))
MINUTES_INI = "[page]\ntavrin.clock.prefs=" + MINUTES_PREFS + "\n"
MINUTES_JS = ("if (!window.tavrin) localStorage.setItem('tavrin.clock.prefs', "
              + json.dumps(MINUTES_PREFS) + ");\n")
# GNOME Clocks shows hours and minutes only: its world view with one clock, read from a settings
# file of the run's own (no dconf service on the bench's bus), without asking where the machine is.
GNOME_CLOCKS_SETTINGS = """[org/gnome/clocks]
geolocation=false
panel-id='world'
world-clocks=[{'location': <(uint32 2, <('Paris', 'LFPB', true, [(0.85462956287765413, 0.042760566673861078)], \
[(0.8528842336256599, 0.040724343395436846)])>)>}]
"""


def insert_script(index, name, first):
    """Adds <script src=name> to index.html: before the page's own scripts, or at the end of its body."""
    with open(index, encoding="utf-8") as f:
        html = f.read()
    tag = f'<script src="{name}"></script>'
    pos = html.lower().find("<script") if first else html.lower().rfind("</body>")
    html = html[:pos] + tag + html[pos:] if pos >= 0 else html + tag
    with open(index, "w", encoding="utf-8") as f:
        f.write(html)


def copy_page(src_dir, dest_dir, probe_js, minutes=False):
    shutil.copytree(src_dir, dest_dir)
    if minutes:
        with open(os.path.join(dest_dir, "bench-minutes.js"), "w") as f:
            f.write(MINUTES_JS)
        insert_script(os.path.join(dest_dir, "index.html"), "bench-minutes.js", first=True)
    if probe_js is None:
        return
    with open(os.path.join(dest_dir, "bench-probe.js"), "w") as f:
        f.write(probe_js)
    insert_script(os.path.join(dest_dir, "index.html"), "bench-probe.js", first=False)


def percentile(values, q):
    if not values:
        return None
    ordered = sorted(values)
    k = (len(ordered) - 1) * q / 100.0
    lo = int(k)
    hi = min(lo + 1, len(ordered) - 1)
    return ordered[lo] + (ordered[hi] - ordered[lo]) * (k - lo)


def screen_lags(damage, start, end, early=0.1, period=1):
    """Per whole period (a second, or a minute for a face without seconds) in [start, end): ms from
    its boundary to the first rectangle drawn, and the periods in which nothing was drawn. A change
    up to `early` seconds before a boundary belongs to that boundary (a negative lag), not to the
    period before it."""
    lags, missed = [], 0
    first = {}
    for t, _ in damage:
        if start <= t < end:
            first.setdefault(int((t + early) // period), t)
    # Only boundaries whose whole period [k - early, k + period - early) lies in the window.
    for k in range(math.ceil((start + early) / period), math.floor((end + early) / period - 1) + 1):
        if k in first:
            lags.append((first[k] - k * period) * 1000.0)
        else:
            missed += 1
    return lags, missed


def common_rects(rects, start, end, limit=3):
    """The most frequent drawn rectangles in [start, end) as (x, y, width, height, count): what one
    update repaints."""
    counts = {}
    for t, *rect in rects:
        if start <= t < end:
            counts[tuple(rect)] = counts.get(tuple(rect), 0) + 1
    return [list(r) + [n] for r, n in sorted(counts.items(), key=lambda kv: -kv[1])[:limit]]


def page_lags(report):
    """The page's own lags (ms after each true second boundary), leaving out the first three ticks."""
    stats = (report or {}).get("stats") or {}
    lags = stats.get("lags") if isinstance(stats, dict) else None
    if not isinstance(lags, list):
        return []
    values = [v for v in lags if isinstance(v, (int, float))]
    return values[3:] if len(values) > 6 else values


class Bench:
    def __init__(self, args, session, probe, tmp):
        self.args, self.session, self.probe, self.tmp = args, session, probe, tmp
        self.counter = 0
        self.barrier = None
        if args.sync:
            self.barrier = together.Barrier.from_option(args.sync, args.only)
        with open(os.path.join(HERE, "probe.js")) as f:
            self.probe_body = f.read()

    def probe_js(self, run):
        """The bench's probe for one run, sending its report to the probe server under `run`."""
        if self.args.no_probe:
            return None
        window_ms = (self.args.warmup + self.args.seconds + self.barrier_wait()) * 1000
        cfg = {
            "url": f"http://127.0.0.1:{self.probe.port}/report/{run}",
            "reportAfterReadyMs": int(window_ms + 2500),
            "fallbackMs": int(STARTUP_TIMEOUT * 1000 + window_ms + 2500),
        }
        return "var benchProbeConfig = " + json.dumps(cfg) + ";\n" + self.probe_body

    def barrier_wait(self):
        """The longest a contender run side by side waits for the others before its steady state:
        its page's report must come after that state, or the one request it makes (the engine
        loading its TLS library and reading the certificates, 25 ms of the network process) falls
        inside the measured seconds of the earlier starters."""
        return together.STAGGER * self.barrier.count if self.barrier else 0.0

    def page_report(self, run, timeout):
        """The probe's one report of the run, or None when none came."""
        try:
            return self.probe.wait_report(run, PROBE_REPORT, timeout=timeout)
        except HarnessError:
            return None

    def command(self, contender, mode, rundir, run):
        full, minutes = mode == "full", mode == "minutes"
        if contender.kind == "tavrin":
            app = os.path.join(rundir, "app")
            os.makedirs(app)
            exe = copy_program(contender.exe, app)
            copy_page(os.path.join(os.path.dirname(contender.exe), "html"), os.path.join(app, "html"),
                      self.probe_js(run))
            if minutes:
                with open(os.path.join(app, "tavrin.ini"), "w") as f:
                    f.write(MINUTES_INI)
            return [exe] + (["-f"] if full else [])
        if contender.kind == "chromium":
            page = os.path.join(rundir, "page")
            copy_page(os.path.join(os.path.dirname(self.args.tavrin), "html"), page, self.probe_js(run), minutes)
            return (["chromium"] + CHROMIUM_FLAGS
                    + [f"--user-data-dir={os.path.join(rundir, 'profile')}",
                       f"--window-size={WINDOW[0]},{WINDOW[1]}"]
                    + (["--start-fullscreen"] if full else [])
                    + ["--app=file://" + quote(os.path.join(page, "index.html"))])
        if contender.kind == "gnome-clocks":
            settings = os.path.join(rundir, "home", ".config", "glib-2.0", "settings")
            os.makedirs(settings)
            with open(os.path.join(settings, "keyfile"), "w") as f:
                f.write(GNOME_CLOCKS_SETTINGS)
            return ["gnome-clocks"]
        if minutes:
            return ["xclock", "-digital", "-update", "60", "-strftime", "%H:%M",
                    "-geometry", f"{WINDOW[0]}x{WINDOW[1]}"]
        return ["xclock", "-digital", "-update", "1", "-geometry", f"{WINDOW[0]}x{WINDOW[1]}"]

    def run_one(self, contender, mode, round_no):
        self.counter += 1
        key = f"{self.counter}-{contender.label}-{mode}"
        rundir = os.path.join(self.tmp, f"run-{key}")
        os.makedirs(rundir)
        run = self.probe.new_run()
        cmd = self.command(contender, mode, rundir, run)
        env = self.session.base_env(os.path.join(rundir, "home"))
        if contender.kind == "gnome-clocks":
            env["GSETTINGS_BACKEND"] = "keyfile"
        env.update(contender.env)
        tree = proctree.new_tree(f"tavrin-bench-{os.getpid()}-{self.counter}", exclude=self.session.pids())
        watch = self.session.watch
        watch.reset()
        sampler = proctree.Sampler(tree)
        result = {"contender": contender.label, "mode": mode, "round": round_no, "tree": tree.kind}
        if self.barrier:
            # Start together, one after another, so that no start-up is slowed by another's.
            def pump(seconds):
                watch.pump(time.monotonic() + seconds)

            self.barrier.wait(f"start-{self.counter}", STARTUP_TIMEOUT, pump)
            pump(self.barrier.index * together.STAGGER)
        log = open(os.path.join(rundir, "output.log"), "wb")
        t_exec = time.time()
        proc = subprocess.Popen(cmd, env=env, cwd=rundir, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                preexec_fn=tree.preexec, start_new_session=True)
        if isinstance(tree, proctree.ProcessTree):
            tree.attach(proc.pid)
        try:
            self._measure(contender, mode, proc, tree, sampler, watch, t_exec, run, result)
        finally:
            if self.barrier:
                # A run that failed must not keep the others waiting for it.
                self.barrier.arrive(f"window-{self.counter}")
            self._stop(proc, tree)
            watch.forget_client()
            watch.pump(time.monotonic() + 0.2)
            log.close()
        return result

    def _pump_sampling(self, watch, sampler, until, stop_when=None):
        next_sample = time.monotonic()
        while time.monotonic() < until:
            if stop_when and stop_when():
                return True
            if time.monotonic() >= next_sample:
                sampler.sample()
                next_sample = time.monotonic() + SAMPLE_EVERY
            watch.pump(min(until, next_sample, time.monotonic() + 0.1))
        return bool(stop_when and stop_when())

    def _measure(self, contender, mode, proc, tree, sampler, watch, t_exec, run, result):
        args = self.args
        full_asked = False

        def started():
            nonlocal full_asked
            if proc.poll() is not None:
                raise RuntimeError(f"{contender.label} exited with status {proc.returncode} during start-up")
            if watch.client is not None and contender.kind in PAGELESS and mode == "full" \
                    and not full_asked:
                watch.request_fullscreen()
                full_asked = True
            return watch.face_at is not None

        if not self._pump_sampling(watch, sampler, time.monotonic() + STARTUP_TIMEOUT, started):
            raise RuntimeError(f"{contender.label}: no window content within {STARTUP_TIMEOUT:.0f} s "
                               f"({watch.describe()})")
        result["mapped_ms"] = (watch.mapped_at - t_exec) * 1000.0
        result["content_ms"] = result["face_ms"] = (watch.face_at - t_exec) * 1000.0
        face_mono = time.monotonic() - (time.time() - watch.face_at)
        self._pump_sampling(watch, sampler, face_mono + args.warmup)
        if self.barrier:
            # The steady states begin at once; the earlier starters warm up a little longer.
            limit = STARTUP_TIMEOUT + together.STAGGER * self.barrier.count + args.warmup
            result["aligned"] = self.barrier.wait(
                f"window-{self.counter}", limit,
                lambda seconds: self._pump_sampling(watch, sampler, time.monotonic() + seconds))

        result["geometry"] = watch.geometry()
        cpu0, x0 = tree.cpu_seconds(), self.session.xserver_cpu()
        sampler.start_window()
        mono0, wall0 = time.monotonic(), time.time()
        pss_from = len(sampler.pss_samples) - 1
        self._pump_sampling(watch, sampler, mono0 + args.seconds)
        mono1, wall1 = time.monotonic(), time.time()
        cpu1, x1 = tree.cpu_seconds(), self.session.xserver_cpu()
        switches = sampler.window_switches()
        if proc.poll() is not None:
            raise RuntimeError(f"{contender.label} exited with status {proc.returncode} while measured")

        span = mono1 - mono0
        result["breakdown"] = sampler.breakdown(span)
        in_window = [(t, a) for t, a in watch.damage if wall0 <= t < wall1]
        steady = [mb for _, mb in sampler.pss_samples[pss_from:]]
        result["rect_sizes"] = common_rects(watch.rects, wall0, wall1)
        lags, missed = screen_lags(watch.damage, wall0, wall1, period=60 if mode == "minutes" else 1)
        result.update({
            "seconds": span,
            "window_at": wall0,
            "cpu_tree": 100.0 * (cpu1 - cpu0) / span,
            "cpu_x": 100.0 * (x1 - x0) / span,
            "wakeups": switches / span,
            "mpx": sum(a for _, a in in_window) / span / 1e6,
            "rects": len(in_window) / span,
            "pss_steady": statistics.median(steady),
            "pss_peak": max(mb for _, mb in sampler.pss_samples),
            "processes": len(tree.pids()),
            "screen_lag_p50": percentile(lags, 50),
            "screen_lag_p99": percentile(lags, 99),
            "screen_lag_max": max(lags) if lags else None,
            "missed_seconds": missed,
        })
        result["cpu_total"] = result["cpu_tree"] + result["cpu_x"]
        if len(lags) >= 600:
            tenth = len(lags) // 10
            result["screen_lag_first_tenth_p50"] = percentile(lags[:tenth], 50)
            result["screen_lag_last_tenth_p50"] = percentile(lags[-tenth:], 50)

        if contender.kind not in PAGELESS and not args.no_probe:
            report = self.page_report(run, 15.0 + self.barrier_wait())
            result["probe"] = report is not None
            plags = page_lags(report)
            result["page_lag_p50"] = percentile(plags, 50)
            result["page_lag_p99"] = percentile(plags, 99)
            result["page_ticks"] = len(plags)
            if report and report.get("firstFaceMark") is not None:
                mark_wall = (report["timeOrigin"] + report["firstFaceMark"]) / 1000.0
                result["mark_ms"] = (mark_wall - t_exec) * 1000.0
                # The page's placeholder is content too; its face is the first drawing after the mark.
                drawn = [t for t, _ in watch.damage if t >= mark_wall]
                if drawn:
                    result["face_ms"] = (drawn[0] - t_exec) * 1000.0

    def _stop(self, proc, tree):
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                pass
        tree.kill_all()
        if proc.poll() is None:
            proc.kill()
        proc.wait()
        tree.remove()


def contenders_from(args):
    found = [Contender("tavrin", "tavrin", os.path.abspath(args.tavrin))]
    for item in args.also:
        label, _, path = item.partition("=")
        if not label or not path:
            raise SystemExit(f"--also wants LABEL=PATH, not {item!r}")
        found.append(Contender(label, "tavrin", os.path.abspath(path)))
    found += [Contender("chromium", "chromium"), Contender("xclock", "xclock"),
              Contender("gnome-clocks", "gnome-clocks")]
    by_label = {c.label: c for c in found}
    for item in args.env:
        label, _, assignment = item.partition(":")
        name, _, value = assignment.partition("=")
        if label not in by_label or not name:
            raise SystemExit(f"--env wants LABEL:NAME=VALUE with a known label, not {item!r}")
        by_label[label].env[name] = value
    if args.only:
        wanted = [w.strip() for w in args.only.split(",") if w.strip()]
        unknown = [w for w in wanted if w not in by_label]
        if unknown:
            raise SystemExit(f"unknown contender(s): {', '.join(unknown)}")
        found = [c for c in found if c.label in wanted]
    return found


def machine_info():
    def dpkg_version(pkg):
        try:
            return subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg], capture_output=True,
                                  text=True).stdout.strip() or None
        except OSError:
            return None

    def depends(pkg):
        try:
            return subprocess.run(["dpkg-query", "-W", "-f=${Depends}", pkg], capture_output=True,
                                  text=True).stdout
        except OSError:
            return ""

    # Debian 13 renamed the toolkit's libraries (t64) and its web view links WebKitGTK 4.1, not 4.0:
    # read the engine from what the installed web view depends on.
    wx_webview = next((p for p in ("libwxgtk-webview3.2-1t64", "libwxgtk-webview3.2-1") if dpkg_version(p)), None)
    webkit = re.search(r"libwebkit2gtk-4\.\d-\d+\w*", depends(wx_webview) if wx_webview else "")

    model = ""
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kb = int(f.readline().split()[1])
    debian = ""
    if os.path.exists("/etc/debian_version"):
        with open("/etc/debian_version") as f:
            debian = f.read().strip()
    return {
        "date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
        "cpu": model, "cores": os.cpu_count(), "memory_gb": round(mem_kb / 1048576, 1),
        "kernel": platform.release(), "debian": debian,
        "webkitgtk": dpkg_version(webkit.group(0)) if webkit else None, "chromium": dpkg_version("chromium"),
        "gnome_clocks": dpkg_version("gnome-clocks"),
        "xvfb": dpkg_version("xvfb"), "wxwidgets": dpkg_version(wx_webview) if wx_webview else None,
    }


def main(argv):
    args = parse_args(argv)
    if not os.access(args.tavrin, os.X_OK):
        raise SystemExit(f"{args.tavrin}: no such executable (build it first: make build)")
    if not os.path.exists(os.path.join(os.path.dirname(os.path.abspath(args.tavrin)), "html", "index.html")):
        raise SystemExit("no html/index.html beside the executable")
    modes = [m.strip() for m in args.modes.split(",") if m.strip()]
    if not modes or any(m not in MODES for m in modes):
        raise SystemExit("--modes takes one or more of " + ", ".join(MODES))
    contenders = contenders_from(args)
    for tool in ("Xvfb", "openbox", "dbus-daemon") + tuple(
            c.kind for c in contenders if c.kind != "tavrin"):
        if not shutil.which(tool):
            raise SystemExit(f"{tool} is missing (run scripts/setup.sh)")

    if args.sync and len(contenders) != 1:
        raise SystemExit("--sync is for one contender's bench (--only LABEL)")

    os.makedirs(args.out, exist_ok=True)
    info = machine_info()
    if args.together and not args.sync:
        return run_together(args, info, contenders, modes)
    tmp = tempfile.mkdtemp(prefix="tavrin-bench-")
    session = probe = None
    results = []
    runs_total = args.rounds * len(contenders) * len(modes)
    per_run = args.seconds + args.warmup + 8
    print(f"{runs_total} runs of about {per_run:.0f} s each, about {runs_total * per_run / 60:.0f} min in all",
          flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        session = Session(tmp)
        probe = ProbeServer()
        bench = Bench(args, session, probe, tmp)
        order = [(c, m) for c in contenders for m in modes]
        for round_no in range(1, args.rounds + 1):
            # Rotate the order each round so no contender always runs first or after the same one.
            shift = (round_no - 1) % len(order)
            for contender, mode in order[shift:] + order[:shift]:
                try:
                    r = bench.run_one(contender, mode, round_no)
                    print(f"round {round_no} {contender.label:>10} {mode:>6}: cpu {r['cpu_tree']:.2f}% "
                          f"+ X {r['cpu_x']:.2f}%, {r['wakeups']:.0f} wake-ups/s, {r['mpx']:.3f} Mpx/s, "
                          f"PSS {r['pss_steady']:.0f} MB, face {r['face_ms']:.0f} ms", flush=True)
                    print("    most drawn rectangles (x, y, w, h, times): "
                          + ", ".join(str(tuple(x)) for x in r["rect_sizes"]), flush=True)
                    print(report.describe_breakdown(r["breakdown"]), flush=True)
                except RuntimeError as e:
                    r = {"contender": contender.label, "mode": mode, "round": round_no, "error": str(e)}
                    print(f"round {round_no} {contender.label:>10} {mode:>6}: FAILED: {e}", flush=True)
                results.append(r)
    finally:
        if probe:
            probe.close()
        if session:
            session.close()
        if args.keep:
            print(f"kept {tmp}")
        else:
            shutil.rmtree(tmp, ignore_errors=True)

    return write_results(args, info, results, report.render(results, info, args, contenders, modes, SCREEN, WINDOW))


def run_together(args, info, contenders, modes):
    """One bench per contender at the same time (see together.py), and one report of them all."""
    tmp = tempfile.mkdtemp(prefix="tavrin-bench-together-")
    runs_total = args.rounds * len(modes)
    per_run = args.seconds + args.warmup + together.STAGGER * len(contenders) + 8
    print(f"{len(contenders)} contenders at once, {runs_total} runs each of about {per_run:.0f} s, "
          f"about {runs_total * per_run / 60:.0f} min in all", flush=True)
    try:
        results, failed = together.run_children(os.path.abspath(__file__), args, [c.label for c in contenders],
                                                 tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for label in failed:
        results.append({"contender": label, "mode": "-", "round": 0, "error": "its bench failed"})
    unaligned = sum(1 for r in results if r.get("aligned") is False)
    text = report.render(results, info, args, contenders, modes, SCREEN, WINDOW)
    extra = together.render_ratios(results)
    if unaligned:
        extra.append(f"{unaligned} runs waited in vain for another contender's steady state.\n")
    return write_results(args, info, results, text + "\n" + "\n".join(extra))


def write_results(args, info, results, text):
    with open(os.path.join(args.out, "results.json"), "w") as f:
        json.dump({"machine": info, "args": vars(args), "runs": results}, f, indent=1)
    with open(os.path.join(args.out, "RESULTS.md"), "w") as f:
        f.write(text)
    print()
    print(text)
    return 1 if any("error" in r for r in results) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
