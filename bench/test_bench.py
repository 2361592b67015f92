"""The bench's own arithmetic, which needs no display: python3 -m unittest bench/test_bench.py"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import clock_bench as bench  # noqa: E402


class ScreenLagTest(unittest.TestCase):
    def test_cases(self):
        # (damage times, window start, window end, expected lags in ms, expected missed seconds)
        cases = [
            ("one change a second", [100.002, 101.003, 102.004], 99.9, 102.9, [2, 3, 4], 0),
            ("a second with nothing drawn", [100.002, 102.004], 99.9, 102.9, [2, 4], 1),
            ("later drawing in the same second does not count", [100.002, 100.5, 100.85], 99.9, 100.9, [2], 0),
            ("a change just before the boundary is early, not a second late",
             [100.9995, 102.001], 100.9, 102.9, [-0.5, 1], 0),
            ("changes outside the window are ignored", [99.001, 100.002, 101.001], 99.9, 100.9, [2], 0),
            ("a second cut by the window's edges is left out", [100.002, 101.003], 100.0, 101.5, [], 0),
        ]
        for name, times, start, end, lags, missed in cases:
            with self.subTest(name):
                got, got_missed = bench.screen_lags([(t, 1) for t in times], start, end)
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
        self.assertEqual(bench.cell(runs, "v", 1), "2.0 (1.0–3.0)")
        self.assertEqual(bench.cell([{"v": 4.0}], "v", 0), "4")
        self.assertEqual(bench.cell([], "v"), "–")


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


if __name__ == "__main__":
    unittest.main()
