"""The bench's own arithmetic and process bookkeeping: python3 -m unittest bench/test_bench.py
(the session test starts its own Xvfb and dbus-daemon, and is skipped where they are missing)."""

import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import clock_bench as bench  # noqa: E402
import heap_chunks  # noqa: E402
import proctree  # noqa: E402
import report  # noqa: E402
import smaps_watch  # noqa: E402
import together  # noqa: E402


def live_children():
    """The test process's children that still run (zombies left out)."""
    found = set()
    for pid, state, ppid in _processes():
        if ppid == os.getpid() and state != "Z":
            found.add(pid)
    return found


def _processes():
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    text = f.read()
            except OSError:
                continue
            fields = text[text.rindex(")") + 2:].split()
            yield int(entry), fields[0], int(fields[1])


def wait_for(condition, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


class ScreenLagTest(unittest.TestCase):
    def test_cases(self):
        # (damage times, window start, window end, expected lags in ms, expected missed periods[, period])
        cases = [
            ("one change a second", [100.002, 101.003, 102.004], 99.9, 102.9, [2, 3, 4], 0),
            ("a second with nothing drawn", [100.002, 102.004], 99.9, 102.9, [2, 4], 1),
            ("later drawing in the same second does not count", [100.002, 100.5, 100.85], 99.9, 100.9, [2], 0),
            ("a change just before the boundary is early, not a second late",
             [100.9995, 102.001], 100.9, 102.9, [-0.5, 1], 0),
            ("changes outside the window are ignored", [99.001, 100.002, 101.001], 99.9, 100.9, [2], 0),
            ("a second cut by the window's edges is left out", [100.002, 101.003], 100.0, 101.5, [], 0),
            ("a face without seconds: one lag a minute", [120.004, 150.0, 180.003], 119.9, 239.9, [4, 3], 0, 60),
            ("a minute with nothing drawn", [120.004], 119.9, 239.9, [4], 1, 60),
            ("a minute cut by the window is left out", [120.004, 180.003], 130.0, 200.0, [], 0, 60),
        ]
        for name, times, start, end, lags, missed, *period in cases:
            with self.subTest(name):
                got, got_missed = bench.screen_lags([(t, 1) for t in times], start, end, period=(period or [1])[0])
                self.assertEqual([round(v, 3) for v in got], lags)
                self.assertEqual(got_missed, missed)


class StatsTest(unittest.TestCase):
    def test_percentile_interpolates_and_handles_empty(self):
        self.assertIsNone(bench.percentile([], 50))
        self.assertEqual(bench.percentile([5], 99), 5)
        self.assertEqual(bench.percentile([1, 2, 3, 4], 50), 2.5)
        self.assertAlmostEqual(bench.percentile(list(range(101)), 99), 99)

    def test_page_lags_drop_start_and_junk(self):
        stats = {"lags": [900, 40, 30, 2, 3, "x", None, 4, 5], "next": 9}
        self.assertEqual(bench.page_lags({"stats": stats}), [2, 3, 4, 5])
        self.assertEqual(bench.page_lags({"stats": {"lags": [7, 8]}}), [7, 8])
        for report in (None, {}, {"stats": None}, {"stats": {"lags": "nope"}}):
            self.assertEqual(bench.page_lags(report), [])

    def test_cell_shows_median_and_range(self):
        runs = [{"v": 3.0}, {"v": 1.0}, {"v": 2.0}, {"v": None}]
        self.assertEqual(report.cell(runs, "v", 1), "2.0 (1.0–3.0)")
        self.assertEqual(report.cell([{"v": 4.0}], "v", 0), "4")
        self.assertEqual(report.cell([], "v"), "–")


class BreakdownTest(unittest.TestCase):
    def test_rows_are_medians_over_runs_with_absent_threads_as_zero(self):
        def run(*threads):
            return {"breakdown": {"threads": [
                {"process": p, "thread": t, "wakeups": w, "cpu": c} for p, t, w, c in threads]}}
        runs = [
            run(("tavrin", "main", 10.0, 0.5), ("tavrin", "VBlankMonitor", 24.0, 0.1)),
            run(("tavrin", "main", 12.0, 0.3)),
            run(("tavrin", "main", 11.0, 0.4), ("tavrin", "gdbus", 0.1, 0.0)),
            {"error": "no breakdown in a failed run"},
        ]
        rows = report.breakdown_rows(runs, "threads", ("process", "thread"))
        # VBlankMonitor woke in one run of four (median 0) and gdbus is under both floors.
        self.assertEqual(rows, [(("tavrin", "main"), 10.5, 0.35)])

    def test_common_rects_counts_repeated_rectangles_in_the_window(self):
        rects = [(1.0, 0, 0, 10, 10), (1.5, 5, 5, 2, 2), (2.0, 5, 5, 2, 2), (9.0, 5, 5, 2, 2)]
        self.assertEqual(bench.common_rects(rects, 1.0, 5.0), [[5, 5, 2, 2, 2], [0, 0, 10, 10, 1]])


class TogetherTest(unittest.TestCase):
    def test_barrier_meets_or_gives_up(self):
        with tempfile.TemporaryDirectory() as folder:
            first = together.Barrier(folder, 2, 0, "tavrin")
            second = together.Barrier(folder, 2, 1, "chromium")
            pumped = []
            # The other contender arrives while the first one waits, and releases it.
            self.assertTrue(first.wait("window-1", 5.0, lambda s: (pumped.append(s), second.arrive("window-1"))))
            self.assertEqual(len(pumped), 1)
            self.assertTrue(second.wait("window-1", 5.0, self.fail), "the last to arrive does not wait")
            # A contender that never comes: the other goes on after its time, and says so.
            self.assertFalse(first.wait("window-2", 0.3, time.sleep))
            self.assertEqual(together.Barrier.from_option(f"{folder}:a:b:3:1", "x").folder, f"{folder}:a:b")

    def test_a_bench_that_dies_is_failed_not_read_from_an_earlier_run(self):
        with tempfile.TemporaryDirectory() as tmp:
            # A stand-in bench: "good" writes its runs; "dead" exits at once, as a crash would.
            script = os.path.join(tmp, "fake_bench.py")
            with open(script, "w") as f:
                f.write("import json, os, sys\n"
                        "a = sys.argv\n"
                        "label, out = a[a.index('--only') + 1], a[a.index('--out') + 1]\n"
                        "if label == 'dead':\n"
                        "    sys.exit(3)\n"
                        "json.dump({'runs': [{'contender': label}]}, open(os.path.join(out, 'results.json'), 'w'))\n")
            args = argparse.Namespace(tavrin="x", out=os.path.join(tmp, "out"), seconds=1.0, warmup=0.0, rounds=1,
                                      modes="window", also=[], env=[], no_probe=False, keep=False)
            stale = os.path.join(args.out, "together", "dead")
            os.makedirs(stale)
            with open(os.path.join(stale, "results.json"), "w") as f:
                json.dump({"runs": [{"contender": "dead", "from": "an earlier run"}]}, f)
            work = os.path.join(tmp, "work")
            os.makedirs(work)
            runs, failed = together.run_children(script, args, ["good", "dead"], work)
            self.assertEqual(runs, [{"contender": "good"}])
            self.assertEqual(failed, ["dead"])

    def test_ratios_pair_each_round_with_the_peers_own(self):
        def run(label, mode, round_no, cpu):
            return {"contender": label, "mode": mode, "round": round_no, "cpu_tree": cpu}
        runs = [
            run("tavrin", "window", 2, 0.6), run("chromium", "window", 2, 2.0),
            run("tavrin", "window", 1, 1.0), run("chromium", "window", 1, 2.0),
            run("tavrin", "full", 1, 0.9), {"contender": "chromium", "mode": "full", "round": 1, "error": "x"},
            run("tavrin", "window", 3, 0.8),  # the peer's run of this round failed
            run("xclock", "window", 1, 0.04),
        ]
        self.assertEqual(together.ratios(runs, "cpu_tree"),
                         {("tavrin", "window"): [0.5, 0.3], ("xclock", "window"): [0.02]})
        table = "\n".join(together.render_ratios(runs))
        self.assertIn("| tavrin | window | 0.40 | – | 0.50, 0.30 |", table)


class HeapChunksTest(unittest.TestCase):
    @staticmethod
    def chunk(size, prev_in_use=True, first=0):
        # A glibc chunk: prev_size, size with PREV_INUSE in bit 0, then the user's bytes.
        return struct.pack("<QQQ", 0, size | int(prev_in_use), first) + bytes(size - 24)

    def test_walks_a_heap_to_its_top_and_tells_used_from_free(self):
        base = 0x10000
        # 32 used, 48 used, 64 free (the next chunk's PREV_INUSE is clear), 32 used, top 96.
        mem = (self.chunk(32) + self.chunk(48) + self.chunk(64) + self.chunk(32, prev_in_use=False)
               + self.chunk(96))
        chunks, complete, top, _ = heap_chunks.walk_heap(mem, base, base + len(mem), 0)
        self.assertTrue(complete)
        self.assertEqual(top, 96)
        self.assertEqual([(size, used) for _, size, used in chunks], [(32, True), (48, True), (64, False), (32, True)])

    def test_a_torn_chunk_ends_the_walk_without_counting_it_whole(self):
        base = 0x10000
        torn = bytearray(self.chunk(32) + self.chunk(48) + self.chunk(64))
        torn[32 + 8:32 + 16] = (7).to_bytes(8, "little")  # a size no chunk has
        chunks, complete, top, stopped = heap_chunks.walk_heap(bytes(torn), base, base + len(torn), 0)
        self.assertFalse(complete)
        self.assertEqual((top, stopped, chunks), (0, 32, []))

    def test_an_arena_heap_is_found_after_its_header(self):
        base = 0x7f0000000000
        mem = bytes(80) + self.chunk(32) * 12 + self.chunk(160)
        self.assertEqual(heap_chunks.find_first(mem, base, base + len(mem)), 80)

    def test_heaps_are_the_brk_heap_and_the_64_mib_arenas(self):
        m = 64 << 20
        maps = [(0x5500000, 0x5600000, "rw-p", "[heap]"),
                (7 * m, 7 * m + 0x21000, "rw-p", ""), (7 * m + 0x21000, 8 * m, "---p", ""),
                (9 * m + 4096, 9 * m + 0x21000, "rw-p", ""), (9 * m + 0x21000, 10 * m, "---p", ""),
                (11 * m, 11 * m + 0x1000, "rw-p", "/usr/lib/libx.so")]
        self.assertEqual(heap_chunks.heaps(maps), [("main", 0x5500000, 0x5600000), ("arena", 7 * m, 7 * m + 0x21000)])
        libs = [(0x1000, 0x2000, "r-xp", "/usr/lib/libwebkit.so.37"), (0x3000, 0x4000, "r--p", "/usr/lib/libc.so.6")]
        self.assertEqual([heap_chunks.owner(libs, a) for a in (0x1800, 0x2000, 0x3fff, 0x10)],
                         ["libwebkit.so.37", None, "libc.so.6", None])

    def test_anonymous_mappings_are_told_apart(self):
        m = 64 << 20
        maps = [{"start": s, "end": e, "perm": p, "inode": i, "name": n} for s, e, p, i, n in [
            (0x5500000, 0x5600000, "rw-p", 0, "[heap]"),
            (7 * m, 7 * m + 0x21000, "rw-p", 0, ""), (7 * m + 0x21000, 8 * m, "---p", 0, ""),
            (9 * m, 9 * m + 0x1000, "---p", 0, ""), (9 * m + 0x1000, 9 * m + 0x801000, "rw-p", 0, ""),
            (10 * m, 10 * m + 0x10000, "rwxp", 0, ""),
            (11 * m + 0x5000, 11 * m + 0x9000, "rw-p", 0, ""),
            (12 * m, 12 * m + 0x1000, "rw-s", 5, "/memfd:wayland-shm (deleted)"),
            (13 * m, 13 * m + 0x1000, "r--p", 9, "/usr/lib/libx.so")]]
        self.assertEqual(smaps_watch.classify(maps),
                         ["heap", "arena", "reserved", "reserved", "stack", "jit", "mmap", "shm", "file"])


class PssByMappingTest(unittest.TestCase):
    def test_sums_each_file_and_region_over_its_mappings(self):
        smaps = "\n".join([
            "7f00-7f10 r-xp 00000000 08:01 123   /usr/lib/x86_64-linux-gnu/libLLVM-15.so.1",
            "Size:               64 kB",
            "Pss:                40 kB",
            "7f10-7f20 r--p 00010000 08:01 123   /usr/lib/x86_64-linux-gnu/libLLVM-15.so.1",
            "Pss:                 2 kB",
            "5500-5600 rw-p 00000000 00:00 0    [heap]",
            "Pss:               100 kB",
            "7f30-7f40 rw-p 00000000 00:00 0 ",
            "Pss:                 7 kB",
            "7f40-7f50 rw-s 00000000 00:05 9    /memfd:wayland-shm (deleted)",
            "Pss:                 5 kB",
            "7f50-7f60 r--p 00000000 08:01 77   /usr/share/fonts/a b.ttf",
            "Pss:                 3 kB",
            "VmFlags: rd mr mw me",
        ])
        self.assertEqual(proctree.pss_by_mapping(smaps), {
            "libLLVM-15.so.1": 42, "[heap]": 100, "[anon]": 7, "memfd:wayland-shm": 5, "a b.ttf": 3})
        self.assertEqual(proctree.pss_by_mapping(""), {})


class CopyPageTest(unittest.TestCase):
    def test_probe_goes_before_the_end_of_body_or_at_the_end(self):
        for html, expected in [
            ("<html><body><p>x</p></BODY></html>",
             '<html><body><p>x</p><script src="bench-probe.js"></script></BODY></html>'),
            ("<p>no body</p>", '<p>no body</p><script src="bench-probe.js"></script>'),
        ]:
            with self.subTest(html=html), tempfile.TemporaryDirectory() as tmp:
                src = os.path.join(tmp, "src")
                os.mkdir(src)
                with open(os.path.join(src, "index.html"), "w") as f:
                    f.write(html)
                bench.copy_page(src, os.path.join(tmp, "dest"), "var probe;")
                with open(os.path.join(tmp, "dest", "index.html")) as f:
                    self.assertEqual(f.read(), expected)
                with open(os.path.join(tmp, "dest", "bench-probe.js")) as f:
                    self.assertEqual(f.read(), "var probe;")
                with open(os.path.join(src, "index.html")) as f:
                    self.assertEqual(f.read(), html, "the original page is left alone")

    def test_hidden_seconds_are_stored_before_the_page_scripts_run(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "src")
            os.mkdir(src)
            with open(os.path.join(src, "index.html"), "w") as f:
                f.write('<head><script src="a.js"></script></head><body></body>')
            bench.copy_page(src, os.path.join(tmp, "dest"), "var probe;", minutes=True)
            with open(os.path.join(tmp, "dest", "index.html")) as f:
                self.assertEqual(f.read(), '<head><script src="bench-minutes.js"></script><script src="a.js">'
                                 '</script></head><body><script src="bench-probe.js"></script></body>')
            with open(os.path.join(tmp, "dest", "bench-minutes.js")) as f:
                self.assertIn('"{\\"seconds\\":false}"', f.read())


# Runs the bench's probe (config and all) in node with the browser's parts it uses stubbed, the
# page marked ready; prints what it hands to navigator.sendBeacon.
PROBE_IN_NODE = r"""
const vm = require("vm");
const timers = [];
let sent = null;
const page = {
    document: { documentElement: { dataset: { ready: "1" } } },
    performance: { timeOrigin: 1000.5, now: () => 9000, getEntriesByName: () => [{ startTime: 420 }] },
    navigator: { userAgent: "node", sendBeacon: (url, body) => ((sent = { url, body }), true) },
    setTimeout: (f, ms) => timers.push({ f, ms }),
    clearTimeout: (id) => { if (timers[id - 1]) timers[id - 1].f = () => {}; },
    MutationObserver: class {},
    tavrinStats: { lags: [900, 40, 30, 2, 3, 4, 5] },
};
page.window = page;
vm.runInNewContext(require("fs").readFileSync(0, "utf8"), page);
timers.forEach((t) => t.f());
process.stdout.write(JSON.stringify(sent));
"""


@unittest.skipUnless(shutil.which("node"), "needs node")
class PageReportTest(unittest.TestCase):
    """The probe's one report reaches the bench through the tests' probe server, under its run."""

    def test_the_probe_report_is_read_back_for_its_run_only(self):
        probe = bench.ProbeServer()
        self.addCleanup(probe.close)
        args = argparse.Namespace(no_probe=False, warmup=1.0, seconds=2.0, sync=None)
        runner = bench.Bench(args, session=None, probe=probe, tmp=None)
        run, other = probe.new_run(), probe.new_run()
        out = subprocess.run(["node", "-e", PROBE_IN_NODE], input=runner.probe_js(run), capture_output=True,
                             text=True, check=True, timeout=60).stdout
        sent = json.loads(out)
        self.assertIsNotNone(sent, "the probe sent its report")
        # As sendBeacon sends a string: text/plain, no preflight.
        request = urllib.request.Request(sent["url"], data=sent["body"].encode(), method="POST",
                                         headers={"Content-Type": "text/plain;charset=UTF-8"})
        with urllib.request.urlopen(request, timeout=30) as reply:
            self.assertEqual(reply.status, 204)
        self.assertIsNone(runner.page_report(other, 0.2), "no report for another run")
        report = runner.page_report(run, 10)
        self.assertIsNotNone(report)
        self.assertEqual(report["firstFaceMark"], 420)
        self.assertEqual(report["timeOrigin"], 1000.5)
        self.assertEqual(bench.page_lags(report), [2, 3, 4, 5])

    def test_side_by_side_the_report_comes_after_the_earliest_starters_steady_state(self):
        # Contenders start a stagger apart and the earlier ones wait for the rest before measuring:
        # a report sent before the first one's steady state ends is measured as its network cost.
        probe = bench.ProbeServer()
        self.addCleanup(probe.close)
        args = argparse.Namespace(no_probe=False, warmup=30.0, seconds=130.0, sync="/nowhere:4:0", only="tavrin")
        runner = bench.Bench(args, session=None, probe=probe, tmp=None)
        config = runner.probe_js(probe.new_run()).split("\n", 1)[0]
        cfg = json.loads(config[len("var benchProbeConfig = "):].rstrip(";"))
        earliest_end = (30.0 + 130.0 + bench.together.STAGGER * 3) * 1000
        self.assertGreater(cfg["reportAfterReadyMs"], earliest_end)
        self.assertGreater(cfg["fallbackMs"], cfg["reportAfterReadyMs"])


# Works until its own CPU time reaches argv[1] seconds, says so, then sleeps argv[2] seconds.
BURN = ("import sys, time\n"
        "while time.process_time() < float(sys.argv[1]): pass\n"
        'print("burnt", flush=True)\n'
        "time.sleep(float(sys.argv[2]))\n")


class ProcessTreeTest(unittest.TestCase):
    """Without a writable cgroup the bench follows the contender's process tree, as subreaper."""

    def test_the_bench_helpers_are_neither_counted_nor_killed(self):
        proctree.enable_subreaper()
        # Started before the contender, as the X server, bus and window manager are; it works
        # too, and what it burns must not be counted.
        helper = subprocess.Popen([sys.executable, "-c", BURN, "1.0", "60"], stdout=subprocess.PIPE, text=True)
        self.assertEqual(helper.stdout.readline(), "burnt\n")
        late_helper = None
        contender = None
        try:
            tree = proctree.ProcessTree()
            # An orphan: the subshell exits at once and leaves its sleep to the subreaper.
            contender = subprocess.Popen(["sh", "-c", f'(sleep 61 &); exec "{sys.executable}" -c \'{BURN}\' 0.3 62'],
                                         start_new_session=True, stdout=subprocess.PIPE, text=True)
            tree.attach(contender.pid)
            self.assertEqual(contender.stdout.readline(), "burnt\n")
            late_helper = subprocess.Popen(["sleep", "63"])
            tree.exclude.add(late_helper.pid)
            self.assertTrue(wait_for(lambda: len(tree.pids(with_zombies=False)) == 2),
                            f"contender and its orphan: {tree.pids()}")
            pids = tree.pids()
            self.assertIn(contender.pid, pids)
            self.assertNotIn(helper.pid, pids)
            self.assertNotIn(late_helper.pid, pids)
            # The contender's own 0.3 s of work (counted in clock ticks), and not the helper's second.
            cpu = tree.cpu_seconds()
            self.assertGreaterEqual(cpu, 0.25)
            self.assertLess(cpu, 0.9)

            tree.kill_all()
            self.assertFalse(tree.populated())
            self.assertEqual(contender.wait(5), -9)
            self.assertIsNone(helper.poll(), "the helper started before the contender still runs")
            self.assertIsNone(late_helper.poll(), "the excluded helper still runs")
        finally:
            for proc in (helper, late_helper, contender):
                if proc and proc.poll() is None:
                    proc.kill()
                    proc.wait()
                if proc and proc.stdout:
                    proc.stdout.close()


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("dbus-daemon"), "needs Xvfb and dbus-daemon")
class SessionStartFailureTest(unittest.TestCase):
    def test_a_session_that_fails_to_start_leaves_nothing_behind(self):
        cases = [("with a cgroup where one can be made", proctree.make_group),
                 ("without a cgroup", lambda name: None)]
        for name, make_group in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                fake_bin = os.path.join(tmp, "bin")
                os.mkdir(fake_bin)
                with open(os.path.join(fake_bin, "openbox"), "w") as f:
                    f.write("#!/bin/sh\nexit 3\n")
                os.chmod(os.path.join(fake_bin, "openbox"), 0o755)
                before = live_children()
                groups = []

                def recording_make_group(group_name):
                    group = make_group(group_name)
                    groups.append(group)
                    return group

                path = fake_bin + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
                with mock.patch.dict(os.environ, {"PATH": path}), \
                        mock.patch.object(proctree, "make_group", recording_make_group):
                    with self.assertRaisesRegex(RuntimeError, "openbox exited with status 3"):
                        bench.Session(tmp)
                self.assertEqual(live_children() - before, set(), "X server and bus are stopped")
                for group in groups:
                    if group is not None:
                        self.assertFalse(os.path.exists(group.path), "the X server's cgroup is removed")


if __name__ == "__main__":
    unittest.main()
