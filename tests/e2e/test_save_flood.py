"""A page that floods the clock with changes to tavrin.ini: the changes are merged and written a few
times a second, the last one reaches the file, the clock answers a second start meanwhile, and
closing the window in the middle of a burst keeps the burst's last values."""

import os
import subprocess
import threading
import time

from support.fixtures import E2ETestCase, main
from support.settings_file import stored, stored_alarms
from support.waiting import wait_for

# Posts "store:flood.k=N" at `rate` a second, N counting up to `total`, then "store:flood.done=1".
FLOOD = """(function () {
  var rate = %d, total = %d, n = 0, started = Date.now();
  var timer = setInterval(function () {
    var due = Math.min(total, Math.floor((Date.now() - started) * rate / 1000));
    while (n < due) window.tavrin.postMessage("store:flood.k=" + (++n));
    if (n >= total) { clearInterval(timer); window.tavrin.postMessage("store:flood.done=1"); }
  }, 10);
  return "flooding";
})()"""
# A large file, as a page that keeps much in its entries makes it: each save reads and writes it whole.
BIG_INI = "[clock]\ntimezone=Europe/Paris\n[page]\n" + "".join(f"fill.{i}={'x' * 4000}\n" for i in range(160))


class FileChanges:
    """Counts the new versions of a file seen by polling it: fewer than were written, never more."""

    def __init__(self, path):
        self.path = path
        self.changes = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        last = None
        while not self._stop.is_set():
            try:
                st = os.stat(self.path)
                seen = (st.st_ino, st.st_mtime_ns, st.st_size)
            except OSError:
                seen = None
            if seen is not None and seen != last:
                if last is not None:
                    self.changes += 1
                last = seen
            time.sleep(0.002)

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.changes


class SaveFloodTest(E2ETestCase):
    def test_a_flood_is_a_few_saves_a_second_and_the_clock_still_answers(self):
        program = self.launch_loaded(ini=BIG_INI)
        rate, seconds = 600, 8
        changes = FileChanges(program.ini_path)
        started = time.monotonic()
        self.assertEqual(program.eval(FLOOD % (rate, rate * seconds)), "flooding")
        wait_for(lambda: int(stored(program, "page", "flood.k") or 0) > rate, 60, "a second of the flood on disk")

        # A second start meanwhile brings the clock forward and ends, told nothing.
        second = program.start_again()
        self.addCleanup(second.kill)
        try:
            status = second.wait(60)
        except subprocess.TimeoutExpired:
            status = f"none: still running after 60 s, with {program.dialogs()}"
        self.assertEqual(status, 0, "the clock answered the second start")

        wait_for(lambda: stored(program, "page", "flood.done") == "1", 120, "the end of the flood on disk")
        elapsed = time.monotonic() - started
        written = changes.stop()
        self.assertEqual(stored(program, "page", "flood.k"), str(rate * seconds), "the last value won")
        self.assertEqual(stored(program, "page", "fill.159"), "x" * 4000)
        self.assertLessEqual(written, 5 * elapsed + 5, f"{written} saves in {elapsed:.1f} s")
        self.assertEqual(program.dialogs(), [])
        program.assert_alive()

    def test_closing_in_a_burst_keeps_its_last_values(self):
        program = self.launch_loaded(ini="[clock]\ntimezone=Europe/Paris\n")
        burst = [f'alarms:[{{"n":{n}}}]' for n in range(1, 201)] + [f"timezone:Zone/{n}" for n in range(1, 201)]
        program.post(*burst, "store:last=1", "store:gone=1", "unstore:gone")
        program.close_and_wait()
        self.assertEqual(stored_alarms(program), [{"n": 200}])
        self.assertEqual(stored(program, "clock", "timezone"), "Zone/200")
        self.assertEqual((stored(program, "page", "last"), stored(program, "page", "gone")), ("1", None))


if __name__ == "__main__":
    main()
