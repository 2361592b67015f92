"""tavrin.ini survives the program being killed at any moment while the page saves, and a kill in
the middle of a burst of changes loses only the changes of its last moments."""

import configparser
import os
import random
import re
import signal
import time

from support.fixtures import E2ETestCase, main
from support.locations import EXTENSION_FOLDER
from support.processes import descendants, kill_pids
from support.program import Program
from support.settings_file import parse_settings, stored_alarms

# Each round starts the program afresh; bench/crash_safety.sh runs many more.
CRASH_ROUNDS = int(os.environ.get("TAVRIN_CRASH_ROUNDS", "300"))
# Past this many seconds the run ends with the rounds it has (about 170 on a quiet 2-core machine, far
# fewer on a busy one), as long as it has enough of them to mean something; the suite has a time limit.
CRASH_SECONDS = float(os.environ.get("TAVRIN_CRASH_SECONDS", "240"))
CRASH_MIN_ROUNDS = min(CRASH_ROUNDS, 40)
# Posts "alarms:" with n counting up as fast as the clock takes them, and "getalarms" every 100 ms,
# whose answer tells the test which n the clock had taken by then.
BURST = """(function () {
  var n = %d;
  setInterval(function () { for (var i = 0; i < 5; i++) window.tavrin.postMessage('alarms:[{"n":' + (++n) + '}]'); }, 5);
  setInterval(function () { window.tavrin.postMessage("getalarms"); }, 100);
  return "bursting";
})()"""
# What a kill may lose: the changes of the last quarter second, and those of the write that was going
# on, on a machine that is busy with other work; anything older must be on disk.
KILL_SLACK = 3.0


class CrashSafetyTest(E2ETestCase):
    """SIGKILL at random moments while the page saves as fast as it can."""

    SEED = ("# written by hand\n[clock]\nalarmbutton=1\nfullscreen=0\ntimezone=Zone/0\n"
            "[alarms]\nlist=[{\"n\":0}]\n")
    ALARMS = re.compile(r'\[\{"n":(\d+)(,"at":"07:30","label":"x{200}")?\}\]')
    ZONE = re.compile(r"Zone/(\d+)")

    def alarm_n(self, text):
        m = self.ALARMS.fullmatch(text)
        return int(m.group(1)) if m else -1

    def check_file(self, path, lows, high):
        """The file parses and holds each entry with an old or a new value: n from lows to high."""
        with open(path, "rb") as f:
            data = f.read()
        try:
            ini = parse_settings(data)
        except (configparser.Error, UnicodeDecodeError) as e:
            self.fail(f"tavrin.ini does not parse after a kill: {e}\n{data[:500]!r}")
        self.assertIn(b"# written by hand", data)
        self.assertEqual((ini.get("clock", "alarmbutton"), ini.get("clock", "fullscreen")), ("1", "0"))
        alarms = self.ALARMS.fullmatch(ini.get("alarms", "list"))
        zone = self.ZONE.fullmatch(ini.get("clock", "timezone"))
        self.assertTrue(alarms and zone, f"unexpected entries:\n{data.decode()}")
        values = int(alarms.group(1)), int(zone.group(1))
        for v, low in zip(values, lows):
            self.assertTrue(low <= v <= high, f"value {v} outside [{low}, {high}]:\n{data.decode()}")
        return values

    def test_kills_while_saving(self):
        session = self.session
        program = Program(session, ini=self.SEED)
        rnd = random.Random(7)
        lows = (0, 0)
        saved_rounds = both_rounds = 0
        started = time.monotonic()
        rounds = 0
        for round_no in range(1, CRASH_ROUNDS + 1):
            if round_no > CRASH_MIN_ROUNDS and time.monotonic() - started > CRASH_SECONDS:
                break
            rounds = round_no
            base = round_no * 1_000_000
            program.new_run()
            program.start()
            try:
                program.wait_loaded(timeout=60)
                program.command("saveloop", base=base, burst=10, pad=200)
                # Killing only once the program has stored and read back a value of this round.
                program.wait_report("tavrinAlarms", lambda r: self.alarm_n(r["data"]["list"]) > base, timeout=60)
                # Changes are written a few times a second: a kill somewhere in the next few writes.
                time.sleep(rnd.uniform(0, 0.6))
                below = descendants(program.pid)
                program.kill(signal.SIGKILL)
                program.wait_exit(10)
                kill_pids(below)
            finally:
                program.stop()
            values = self.check_file(program.ini_path, lows, base + 999_999)
            if max(values) > base:
                saved_rounds += 1
            if min(values) > base:
                both_rounds += 1
            lows = values
            wrong = [r["data"]["mismatches"] for r in program.reports("saved") if r["data"]["mismatches"]]
            self.assertFalse(wrong, f"getalarms answered with another list than the last saved: {wrong[:1]}")
        elapsed = time.monotonic() - started
        # A kill in the middle of a save may leave its temporary file; that costs disk, not settings.
        leftovers = [n for n in os.listdir(program.folder) if n not in
                     ("tavrin", EXTENSION_FOLDER, "html", "tavrin.ini", "stdout.log", "stderr.log")]
        print(f"\ncrash safety: {rounds} kills in {elapsed:.0f} s ({60 * rounds / elapsed:.0f}/min); "
              f"{saved_rounds} rounds saved this round's changes, {both_rounds} of them both entries; "
              f"{len(leftovers)} temporary files left", flush=True)
        self.assertGreater(saved_rounds, rounds // 2, "most rounds must be killed once they saved")

    def test_a_kill_in_a_burst_loses_only_its_last_moments(self):
        program = Program(self.session, ini=self.SEED)
        rnd = random.Random(11)
        last = 0
        for round_no in range(1, 6):
            base = round_no * 1_000_000
            program.new_run()
            program.start()
            try:
                program.wait_loaded(timeout=60)
                self.assertEqual(program.eval(BURST % base), "bursting")
                program.wait_report("tavrinAlarms", lambda r: '"n":' in r["data"]["list"] and
                                    int(r["data"]["list"].split(":")[1].rstrip("}]")) > base, timeout=60)
                time.sleep(KILL_SLACK + rnd.uniform(0, 1.5))
                killed_at = time.time()
                below = descendants(program.pid)
                program.kill(signal.SIGKILL)
                program.wait_exit(10)
                kill_pids(below)
            finally:
                program.stop()
            taken = [int(r["data"]["list"].split(":")[1].rstrip("}]")) for r in program.reports("tavrinAlarms")
                     if r["received"] < killed_at - KILL_SLACK and '"n":' in r["data"]["list"]]
            on_disk = stored_alarms(program)[0]["n"]
            self.assertGreaterEqual(on_disk, max(taken), f"round {round_no}: a change older than "
                                    f"{KILL_SLACK} s before the kill was lost")
            self.assertGreater(on_disk, max(last, base), f"round {round_no}: an older value came back")
            last = on_disk


if __name__ == "__main__":
    main()
