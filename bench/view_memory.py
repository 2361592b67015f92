#!/usr/bin/env python3
"""What switching views costs the web process's memory: runs the real program on a copy of the page
whose added script opens the timers, the stopwatch and the world clocks and goes back to the clock,
through their own buttons, every --every seconds for --minutes. Watch its web process with
smaps_watch.py --parent /tavrin-views- and heap_chunks.py."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import e2e_tooling  # noqa: F401  (first: the tests' tooling as support)
import clock_bench
import proctree
from support.locations import copy_program

SWITCHER = """(function () {
  'use strict';
  var order = ['timers', 'stopwatch', 'world', 'clock'];
  var i = 0;
  setInterval(function () {
    var name = order[i++ % order.length];
    var b = document.getElementById('btn-' + (name === 'clock' ? order[(i + 2) % order.length] : name));
    if (b) b.click();
  }, EVERY);
})();
"""


def main(argv):
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("tavrin")
    p.add_argument("--every", type=float, default=5.0)
    p.add_argument("--minutes", type=float, default=20.0)
    p.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                   help="a variable for the program (JSC_logGC=true has the script engine log each collection)")
    p.add_argument("--keep-log", help="copy the program's output (the web process's too) here")
    args = p.parse_args(argv)
    tmp = tempfile.mkdtemp(prefix="tavrin-views-")
    session = clock_bench.Session(tmp)
    tree = proc = None
    try:
        app = os.path.join(tmp, "app")
        os.makedirs(app)
        copy_program(args.tavrin, app)
        html = os.path.join(app, "html")
        shutil.copytree(os.path.join(os.path.dirname(args.tavrin), "html"), html)
        with open(os.path.join(html, "view-switcher.js"), "w") as f:
            f.write(SWITCHER.replace("EVERY", str(int(args.every * 1000))))
        index = os.path.join(html, "index.html")
        with open(index, encoding="utf-8") as f:
            page = f.read()
        with open(index, "w", encoding="utf-8") as f:
            f.write(page.replace("</body>", '<script src="view-switcher.js"></script>\n</body>', 1))
        with open(os.path.join(app, "tavrin.ini"), "w") as f:
            f.write("[clock]\nfullscreen=0\n")
        env = session.base_env(os.path.join(tmp, "home"))
        env.update(dict(kv.split("=", 1) for kv in args.env))
        tree = proctree.new_tree(f"tavrin-views-{os.getpid()}", exclude=session.pids())
        with open(os.path.join(tmp, "output.log"), "wb") as log:
            proc = subprocess.Popen([os.path.join(app, "tavrin")], env=env, cwd=tmp, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=log, preexec_fn=tree.preexec, start_new_session=True)
            if isinstance(tree, proctree.ProcessTree):
                tree.attach(proc.pid)
            end = time.monotonic() + args.minutes * 60
            while time.monotonic() < end and proc.poll() is None:
                time.sleep(1)
    finally:
        if tree:
            tree.kill_all()
        if proc:
            proc.wait()
        if args.keep_log and os.path.exists(os.path.join(tmp, "output.log")):
            shutil.copy2(os.path.join(tmp, "output.log"), args.keep_log)
        if tree:
            tree.remove()
        session.close()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1:])
