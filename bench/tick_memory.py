#!/usr/bin/env python3
"""Which way of changing a text leaves engine objects behind: runs the real program on a test page
that changes one text --rate times a second in the way --variant names, and counts the web process's
in-use heap chunks of each class (heap_chunks.py's snapshot) at --first and --last seconds."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_tooling  # noqa: F401
import clock_bench
import heap_chunks
import proctree
from support.locations import copy_program

VARIANTS = {
    "none": "",
    "textContent": "el.textContent = v;",
    "data": "txt.data = v;",
    "cache": "var n = cache[v] || (cache[v] = document.createTextNode(v)); if (el.firstChild !== n) el.replaceChild(n, el.firstChild);",
    "hidden": "el.textContent = v;",
    "fixed": "el.textContent = v;",
    "datetime": "tm.setAttribute('datetime', '2027-01-04T21:00:' + v);",
    "aria": "svg.setAttribute('aria-label', 'It is 21:00:' + v);",
    "newnode": "var n = document.createTextNode(v); el.replaceChild(n, el.firstChild);",
    "sametext": "el.textContent = '00';",
    "attr": "el.setAttribute('data-v', v);",
    "svgtext": "st.textContent = v;",
    "svgdata": "st.firstChild.data = v;",
    "element": "var s = document.createElement('span'); s.textContent = v; tm.replaceChild(s, tm.firstChild);",
}

PAGE = """<!doctype html><html><head><meta charset="utf-8"><style>
body {{ background: #000; color: #fff; font: 120px sans-serif; }}
#t {{ {style} }}
</style></head><body>
<time id="tm"><span id="t">00</span></time>
<svg id="svg" width="50" height="50" role="img" aria-label="x"><circle cx="25" cy="25" r="20" fill="#444"/></svg>
<svg width="300" height="150"><text id="st" x="10" y="120" fill="#fff" font-size="100">00</text></svg>
<script>
var el = document.getElementById('t'), txt = el.firstChild, cache = {{}};
var tm = document.getElementById('tm'), svg = document.getElementById('svg'), st = document.getElementById('st');
cache['00'] = txt;
var i = 0;
setInterval(function () {{
  var v = String(100 + (i++ % 60)).slice(1);
  {action}
}}, {every});
</script></body></html>
"""


def web_pids(root):
    out = []
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/cmdline", "rb") as f:
                cmd = f.read()
        except OSError:
            continue
        if b"WebKitWebProcess" in cmd and os.path.realpath(f"/proc/{d}/exe").startswith(root):
            out.append(int(d))
        elif b"WebKitWebProcess" in cmd:
            # Web process started from the system library: match by its environment's marker.
            try:
                with open(f"/proc/{d}/environ", "rb") as f:
                    if f"TICK_MEMORY_RUN={root}".encode() in f.read():
                        out.append(int(d))
            except OSError:
                pass
    return out


def count(snapshot, vt):
    n = b = 0
    for h in snapshot["heaps"]:
        for k, v in h.get("by_class", {}).items():
            if vt in k:
                n += v[0]
                b += v[1]
    return n, b


def sizes(snapshot, wanted):
    out = {}
    for h in snapshot["heaps"]:
        for k, v in h.get("by_size", {}).items():
            if k in wanted:
                out[k] = out.get(k, 0) + v[0]
    return out


def switches(pid):
    """Context switches of all the process's threads so far: its wake-ups and more."""
    total = 0
    for t in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{t}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def main(argv):
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("tavrin")
    p.add_argument("--variant", required=True, choices=sorted(VARIANTS))
    p.add_argument("--rate", type=float, default=25.0)
    p.add_argument("--first", type=float, default=60.0)
    p.add_argument("--last", type=float, default=300.0)
    p.add_argument("--env", action="append", default=[], metavar="NAME=VALUE")
    p.add_argument("--style", help="CSS declarations for the changed text's element, in place of the variant's")
    p.add_argument("--out", required=True)
    p.add_argument("--shots", help="screenshots of the screen at each snapshot, to this file prefix")
    args = p.parse_args(argv)
    tmp = tempfile.mkdtemp(prefix="tavrin-tick-")
    session = clock_bench.Session(tmp)
    tree = proc = None
    try:
        app = os.path.join(tmp, "app")
        os.makedirs(app)
        copy_program(args.tavrin, app)
        html = os.path.join(app, "html")
        shutil.copytree(os.path.join(os.path.dirname(args.tavrin), "html"), html)
        style = {"hidden": "display: none;", "fixed": "display: inline-block; width: 3ch;",
                 "attr": "} #t::before { content: attr(data-v);"}.get(args.variant, "")
        if args.style is not None:
            style = args.style
        with open(os.path.join(html, "index.html"), "w", encoding="utf-8") as f:
            f.write(PAGE.format(style=style, action=VARIANTS[args.variant], every=int(1000 / args.rate)))
        with open(os.path.join(app, "tavrin.ini"), "w") as f:
            f.write("[clock]\nfullscreen=0\n")
        env = session.base_env(os.path.join(tmp, "home"))
        env.update(dict(kv.split("=", 1) for kv in args.env))
        env["TICK_MEMORY_RUN"] = tmp
        tree = proctree.new_tree(f"tavrin-tick-{os.getpid()}", exclude=session.pids())
        with open(os.path.join(tmp, "output.log"), "wb") as log:
            proc = subprocess.Popen([os.path.join(app, "tavrin")], env=env, cwd=tmp, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=log, preexec_fn=tree.preexec, start_new_session=True)
            if isinstance(tree, proctree.ProcessTree):
                tree.attach(proc.pid)
            t0 = time.monotonic()
            result = {"variant": args.variant, "rate": args.rate, "snaps": []}
            for at in (args.first, args.last):
                while time.monotonic() - t0 < at and proc.poll() is None:
                    time.sleep(0.5)
                if args.shots:
                    for k in range(2):
                        subprocess.run(["import", "-window", "root", f"{args.shots}-{int(at)}-{k}.png"],
                                       env=env, check=False)
                        time.sleep(1.0 / args.rate * 1.5)
                pids = web_pids(tmp)
                if not pids:
                    result["error"] = "no web process"
                    break
                s = heap_chunks.snap(pids[0])
                n, b = count(s, "+0x5706038/")
                by = sizes(s, ("112", "128", "48", "32", "16400"))
                result["snaps"].append({"t": time.monotonic() - t0, "pid": pids[0], "vt112": n, "vt112_bytes": b,
                                        "by_size": by, "switches": switches(pids[0]),
                                        "program_switches": switches(proc.pid)})
                with open(f"/proc/{pids[0]}/environ", "rb") as f:
                    e = dict(kv.split("=", 1) for kv in f.read().decode(errors="replace").split("\0") if "=" in kv)
                result["a11y_env"] = {k: e.get(k) for k in ("NO_AT_BRIDGE", "AT_SPI_BUS_ADDRESS", "GTK_A11Y", "WEBKIT_A11Y_BUS_ADDRESS",
                                                             "DBUS_SESSION_BUS_ADDRESS", "WEBKIT_A11Y_ACTIVATE")}
            with open(args.out, "w") as f:
                json.dump(result, f)
            if len(result["snaps"]) == 2:
                a, b_ = result["snaps"]
                dt = b_["t"] - a["t"]
                changes = dt * args.rate
                print(f"{args.variant}: vt112 {a['vt112']} -> {b_['vt112']} over {dt:.0f}s; "
                      f"{(b_['vt112'] - a['vt112']) / changes:.3f} per change; "
                      f"{(b_['switches'] - a['switches']) / dt:.1f} switches/s in the web process, "
                      f"{(b_['program_switches'] - a['program_switches']) / dt:.1f} in the program", flush=True)
    finally:
        if tree:
            tree.kill_all()
        if proc:
            proc.wait()
        if tree:
            tree.remove()
        session.close()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1:])
