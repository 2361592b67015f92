#!/usr/bin/env python3
"""Does the clock's memory grow? Runs Tavrin and Chromium on the same page side by side for hours and
samples each process's anonymous memory, then fits a line through the samples of each process.

Real soak (default): the page runs on the real clock, `--hours` long (2 by default).
Fast soak (`--speed N`): a copy of the page gets a clock that runs N times faster than real time,
starting at `--start`, with alarms, night dimming and a daylight-saving change on the way, so that a
week of the page's ticks, rings and day/night changes passes in under an hour.

Writes bench/out/soak-<name>.csv (every sample), soak-<name>.md (the table) and soak-<name>.svg (the
curves). See bench/README.md.
"""

import argparse
import json
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from datetime import datetime
from zoneinfo import ZoneInfo
from urllib.parse import quote

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import clock_bench  # noqa: E402
import proctree  # noqa: E402
from support.locations import copy_program  # noqa: E402  (clock_bench put the tests' tooling on the path)

# The alarms and preferences the fast soak starts with: three alarms a day, one on weekdays only,
# each ringing out unanswered; the clock dims every night.
EVERY_DAY = [0, 1, 2, 3, 4, 5, 6]
SOAK_ALARMS = [
    {"v": 1, "id": "soak-morning", "time": "07:00", "label": "Morning", "days": EVERY_DAY, "enabled": True,
     "snooze": 10, "tone": "chime", "volume": 0.5, "ring": 120},
    {"v": 1, "id": "soak-noon", "time": "12:30", "label": "Lunch", "days": [1, 2, 3, 4, 5], "enabled": True,
     "snooze": 10, "tone": "bell", "volume": 0.5, "ring": 60},
    {"v": 1, "id": "soak-night", "time": "22:15", "label": "Bed", "days": EVERY_DAY, "enabled": True, "snooze": 5,
     "tone": "beeper", "volume": 0.5, "ring": 30},
]
SOAK_PREFS = {"dim": {"on": True, "from": "22:00", "until": "07:00", "level": 40}}

# Loaded before the page's own scripts: Date, performance.now and the timers run `speed` times faster
# from `start`, so the page sees its days pass while its own code is unchanged.
FAST_CLOCK_JS = r"""(function () {
  'use strict';
  var cfg = window.soakClockConfig;
  var RealDate = Date;
  var realPerf = performance.now.bind(performance);
  // Real time until the page has started (its waits for the program's answers must not shrink),
  // then `speed` times faster, without a jump.
  var rate = 1, fakeBase = cfg.start, perfBase = realPerf(), realBase = realPerf();
  function elapsed() { return (realPerf() - realBase) * rate; }
  function now() { return fakeBase + elapsed(); }
  function speedUp() {
    fakeBase = now();
    perfBase = perfBase + elapsed();
    realBase = realPerf();
    rate = cfg.speed;
  }
  function FakeDate() {
    var args = Array.prototype.slice.call(arguments);
    if (!(this instanceof FakeDate)) return new RealDate(now()).toString();
    if (!args.length) return new RealDate(now());
    return new (Function.prototype.bind.apply(RealDate, [null].concat(args)))();
  }
  FakeDate.prototype = RealDate.prototype;
  FakeDate.now = now;
  FakeDate.UTC = RealDate.UTC;
  FakeDate.parse = RealDate.parse;
  window.Date = FakeDate;
  performance.now = function () { return perfBase + elapsed(); };
  var setT = window.setTimeout, setI = window.setInterval;
  window.setTimeout = function (fn, ms) {
    var rest = Array.prototype.slice.call(arguments, 2);
    return setT.apply(window, [fn, (Number(ms) || 0) / rate].concat(rest));
  };
  window.setInterval = function (fn, ms) {
    var rest = Array.prototype.slice.call(arguments, 2);
    return setI.apply(window, [fn, Math.max(1, (Number(ms) || 0) / rate)].concat(rest));
  };
  (function waitReady() {
    if (document.documentElement && document.documentElement.dataset.ready === '1') setT(speedUp, 3000);
    else setT(waitReady, 200);
  })();
  // A browser keeps what the page stores in its own storage; the program answers from tavrin.ini.
  if (!window.tavrin && !localStorage.getItem('soak.seeded')) {
    localStorage.setItem('soak.seeded', '1');
    localStorage.setItem('tavrin.alarms', cfg.alarms);
    localStorage.setItem('tavrin.clock.prefs', cfg.prefs);
  }
})();
"""


def anon_kib(pid):
    """Resident anonymous memory of one process (heap, JS heap, caches): what a leak grows."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("RssAnon:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def fit(points):
    """Least-squares slope of (hours, MiB) points with its 95 % interval: (slope, half-width)."""
    n = len(points)
    if n < 3:
        return None, None
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    sxx = sum((x - mx) ** 2 for x in xs)
    if sxx == 0:
        return None, None
    slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx
    residual = sum((y - (my + slope * (x - mx))) ** 2 for x, y in zip(xs, ys))
    se = math.sqrt(residual / (n - 2) / sxx)
    # Student's t for 95 % two-sided; 2.0 is near enough past 30 samples.
    t = 2.0 if n > 30 else {3: 12.7, 4: 4.3, 5: 3.2, 6: 2.8, 8: 2.45, 10: 2.3, 15: 2.16, 20: 2.1}.get(
        min((3, 4, 5, 6, 8, 10, 15, 20), key=lambda k: abs(k - n)), 2.1)
    return slope, t * se


def page_copy(src, dest, speed, start_ms):
    shutil.copytree(src, dest)
    if not speed:
        return
    config = {"speed": speed, "start": start_ms, "alarms": json.dumps(SOAK_ALARMS), "prefs": json.dumps(SOAK_PREFS)}
    with open(os.path.join(dest, "soak-clock.js"), "w") as f:
        f.write("window.soakClockConfig = " + json.dumps(config) + ";\n" + FAST_CLOCK_JS)
    index = os.path.join(dest, "index.html")
    with open(index, encoding="utf-8") as f:
        html = f.read()
    pos = html.lower().find("<script")
    tag = '<script src="soak-clock.js"></script>\n'
    html = html[:pos] + tag + html[pos:] if pos >= 0 else tag + html
    with open(index, "w", encoding="utf-8") as f:
        f.write(html)


def seed_ini(path, speed):
    lines = ["[clock]", "fullscreen=0"]
    if speed:
        lines += ["[alarms]", "list=" + json.dumps(SOAK_ALARMS, separators=(",", ":")),
                  "[page]", "tavrin.clock.prefs=" + json.dumps(SOAK_PREFS, separators=(",", ":"))]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def start_contenders(args, session, tmp):
    html = os.path.join(os.path.dirname(args.tavrin), "html")
    start_ms = int(datetime.fromisoformat(args.start).replace(tzinfo=ZoneInfo(args.tz)).timestamp() * 1000)
    running = []
    for label in args.only.split(","):
        rundir = os.path.join(tmp, label)
        os.makedirs(rundir)
        env = session.base_env(os.path.join(rundir, "home"))
        env["TZ"] = args.tz
        if label == "tavrin":
            env.update(args.env)
            app = os.path.join(rundir, "app")
            os.makedirs(app)
            copy_program(args.tavrin, app)
            page_copy(html, os.path.join(app, "html"), args.speed, start_ms)
            seed_ini(os.path.join(app, "tavrin.ini"), args.speed)
            cmd = [os.path.join(app, "tavrin")]
        else:
            page = os.path.join(rundir, "page")
            page_copy(html, page, args.speed, start_ms)
            cmd = (["chromium"] + clock_bench.CHROMIUM_FLAGS
                   + [f"--user-data-dir={os.path.join(rundir, 'profile')}",
                      f"--window-size={clock_bench.WINDOW[0]},{clock_bench.WINDOW[1]}",
                      "--app=file://" + quote(os.path.join(page, "index.html"))])
        tree = proctree.new_tree(f"tavrin-soak-{os.getpid()}-{label}", exclude=session.pids())
        log = open(os.path.join(rundir, "output.log"), "wb")
        proc = subprocess.Popen(cmd, env=env, cwd=rundir, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                preexec_fn=tree.preexec, start_new_session=True)
        if isinstance(tree, proctree.ProcessTree):
            tree.attach(proc.pid)
        running.append((label, proc, tree, log))
    return running


def label_of(pid):
    """The process's name, with Chromium's helper type; Chromium rewrites its helpers' command
    lines into one string, so the type is looked for in the text."""
    label = proctree.process_label(pid)
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            cmdline = f.read().decode(errors="replace")
    except OSError:
        return label
    m = re.search(r"--type=(\S+)", cmdline)
    if m and m.group(1) not in label:
        kind = m.group(1)
        if kind == "utility":
            sub = re.search(r"--utility-sub-type=(\S+)", cmdline)
            kind = sub.group(1).split(".")[-1] if sub else kind
        label = f"{label} {kind}"
    # One short field of the samples file: a helper's long command line can stand in for its name.
    return " ".join(label.replace(",", " ").split()[:3])


def sample(running, t0, writer):
    for label, proc, tree, _ in running:
        for pid in tree.pids():
            kib = anon_kib(pid)
            if kib is not None:
                writer.write(f"{time.monotonic() - t0:.1f},{label},{pid},{label_of(pid)},{kib}\n")
    writer.flush()


def summarise(csv_path, warmup_s):
    """{(contender, process label): [(hours, MiB)]}, the first warmup_s seconds left out."""
    series = {}
    with open(csv_path) as f:
        next(f)
        for line in f:
            t, label, pid, rest = line.rstrip("\n").split(",", 3)
            name, kib = rest.rsplit(",", 1)
            name = " ".join(name.replace(",", " ").split()[:3])
            if float(t) < warmup_s:
                continue
            series.setdefault((label, name, pid), []).append((float(t) / 3600, int(kib) / 1024))
    # Several processes of one name (Chromium's renderers) are summed per sample time.
    merged = {}
    for (label, name, _), points in series.items():
        merged.setdefault((label, name), {})
        for h, mib in points:
            key = round(h * 3600)
            merged[(label, name)][key] = merged[(label, name)].get(key, 0) + mib
    return {k: sorted((s / 3600, v) for s, v in d.items()) for k, d in merged.items()}


def render(series, args, info):
    rows = ["| Contender | Process | Samples | First (MiB) | Last (MiB) | Slope (MiB/h, 95 %) |",
            "|---|---|---|---|---|---|"]
    for (label, name), points in sorted(series.items()):
        slope, half = fit(points)
        if slope is None:
            continue
        rows.append(f"| {label} | {name} | {len(points)} | {points[0][1]:.1f} | {points[-1][1]:.1f} "
                    f"| {slope:+.2f} ± {half:.2f} |")
    kind = (f"fast soak: the page's clock {args.speed}x real time from {args.start} ({args.tz})"
            if args.speed else "real soak: the page on the real clock")
    return (f"Soak, {kind}; {args.hours} h real, a sample every {args.interval:.0f} s, the first "
            f"{args.warmup:.0f} s left out of the fit. {info}\n\n" + "\n".join(rows) + "\n")


def svg(series, hours):
    width, height, pad = 640, 320, 40
    colours = ["#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f"]
    top = max((v for pts in series.values() for _, v in pts), default=1) * 1.1
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" font-size="11" '
             f'font-family="sans-serif"><rect width="100%" height="100%" fill="white"/>',
             f'<line x1="{pad}" y1="{height - pad}" x2="{width - 10}" y2="{height - pad}" stroke="black"/>',
             f'<line x1="{pad}" y1="10" x2="{pad}" y2="{height - pad}" stroke="black"/>',
             f'<text x="{width / 2}" y="{height - 8}">hours</text>',
             f'<text x="4" y="20">{top:.0f} MiB</text>', f'<text x="{pad - 10}" y="{height - pad + 14}">0</text>',
             f'<text x="{width - 30}" y="{height - pad + 14}">{hours:g}</text>']
    for i, ((label, name), pts) in enumerate(sorted(series.items())):
        colour = colours[i % len(colours)]
        coords = " ".join(f"{pad + h / hours * (width - pad - 10):.1f},{height - pad - v / top * (height - pad - 10):.1f}"
                          for h, v in pts)
        parts.append(f'<polyline fill="none" stroke="{colour}" points="{coords}"/>')
        parts.append(f'<text x="{pad + 8}" y="{22 + 13 * i}" fill="{colour}">{label}: {name}</text>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("tavrin", help="the program, with its html/ beside it")
    p.add_argument("--hours", type=float, default=2.0)
    p.add_argument("--interval", type=float, default=30.0, help="seconds between samples")
    p.add_argument("--warmup", type=float, default=300.0, help="seconds left out of the fit")
    p.add_argument("--speed", type=int, default=0, help="the page's clock this many times faster (fast soak)")
    p.add_argument("--start", default="2026-10-21T06:00:00", help="the fast clock's start, local time")
    p.add_argument("--tz", default=os.environ.get("TZ", "Europe/Paris"))
    p.add_argument("--only", default="tavrin,chromium")
    p.add_argument("--name", default=None, help="output name (default: real or fast)")
    p.add_argument("--out", default=os.path.join(HERE, "out"))
    p.add_argument("--report-only", action="store_true", help="only the table and curves, from the samples file")
    p.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                   help="an environment variable for Tavrin (experiments only)")
    args = p.parse_args(argv)
    env = {}
    for item in args.env:
        key, sep, value = item.partition("=")
        if not key or not sep:
            raise SystemExit(f"--env wants NAME=VALUE, not {item!r}")
        env[key] = value
    args.env = env
    name = args.name or ("fast" if args.speed else "real")
    os.makedirs(args.out, exist_ok=True)
    csv_path = os.path.join(args.out, f"soak-{name}.csv")
    if args.report_only:
        report(csv_path, args, name)
        return
    tmp = tempfile.mkdtemp(prefix="tavrin-soak-")
    session = clock_bench.Session(tmp)
    running = []
    try:
        running = start_contenders(args, session, tmp)
        t0 = time.monotonic()
        with open(csv_path, "w") as out:
            out.write("seconds,contender,pid,process,anon_kib\n")
            end = t0 + args.hours * 3600
            while time.monotonic() < end:
                for label, proc, _, _ in running:
                    if proc.poll() is not None:
                        raise RuntimeError(f"{label} exited with status {proc.returncode}")
                sample(running, t0, out)
                time.sleep(max(0.0, min(args.interval, end - time.monotonic())))
            sample(running, t0, out)
    finally:
        for _, proc, tree, log in running:
            tree.kill_all()
            proc.wait()
            log.close()
            tree.remove()
        session.close()
        shutil.rmtree(tmp, ignore_errors=True)
    report(csv_path, args, name)


def report(csv_path, args, name):
    series = summarise(csv_path, args.warmup)
    info = clock_bench.machine_info()
    machine = (f"{info['cpu']}, {info['cores']} cores, {info['memory_gb']} GB, Debian {info['debian']}, "
               f"WebKitGTK {info['webkitgtk']}, Chromium {info['chromium']}")
    table = render(series, args, f"Machine: {machine}. Both ran at once, windowed, in one X session.")
    with open(os.path.join(args.out, f"soak-{name}.md"), "w") as f:
        f.write(table)
    with open(os.path.join(args.out, f"soak-{name}.svg"), "w") as f:
        f.write(svg(series, args.hours))
    print(table)


if __name__ == "__main__":
    main(sys.argv[1:])
