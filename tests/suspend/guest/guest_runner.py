#!/usr/bin/env python3
"""The guest's half of the suspend test: runs the real program with its real page under Xvfb and
openbox (the end-to-end tests' own session and observer), puts the guest to sleep with
`systemctl suspend`, and checks what the program did after the wake. The host watches the sleep
from outside and answers on the second serial port (see host.py).

Usage: guest_runner.py [CASE ...]   (default: every case)"""

import datetime
import json
import os
import struct
import subprocess
import sys
import termios
import time
import traceback
import tty
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
os.environ.setdefault("TAVRIN_SOURCE", HERE)
os.environ.setdefault("TAVRIN_EXE", os.path.join(HERE, "tavrin"))
sys.path.insert(0, os.path.join(HERE, "e2e"))

from Xlib import X  # noqa: E402

from support.other_window import OtherWindow  # noqa: E402
from support.real_page import RealPageProgram  # noqa: E402
from support.session import Session  # noqa: E402
from support.settings_file import alarm_item, ini_with_alarms, stored, stored_alarms  # noqa: E402
from support.waiting import HarnessError, wait_for  # noqa: E402
from test_wake import OPEN_ALARMS, alarm_timers  # noqa: E402

RESULTS = "/results"
STATE = "/run/tavrin-suspend"
ZONE = "UTC"
# The guest's clock moves by up to a second at each resume (whole-second CMOS) and the host sees
# the wake-up a moment late: two seconds either way.
SLACK_MS = 2000
REASON = "An alarm is about to ring"
# Records when the ringing view first appears, by the page's own clock.
WATCH_RING = ("(function () { window.__ringSeen = null; if (window.__ringWatch) window.__ringWatch.disconnect();"
              " var check = function () { if (window.__ringSeen === null && document.querySelector('.alarm-ringing'))"
              " window.__ringSeen = Date.now(); };"
              " window.__ringWatch = new MutationObserver(check);"
              " window.__ringWatch.observe(document.body, {childList: true, subtree: true}); check();"
              " return 'ok'; })()")
RING_SEEN = "String(window.__ringSeen)"
RINGING = "String(!!document.querySelector('.alarm-ringing'))"
FACE = ("document.getElementById('clock-hh').textContent + ':' + "
        "document.getElementById('clock-mm').textContent")


class Host:
    """The line to the host: one JSON object a line each way."""

    def __init__(self, path="/dev/ttyS1"):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        attrs = termios.tcgetattr(self.fd)
        attrs[4] = attrs[5] = termios.B115200
        termios.tcsetattr(self.fd, termios.TCSANOW, attrs)
        self.buffer = b""
        self.next_id = 0

    def send(self, kind, **fields):
        data = (json.dumps({"t": time.time(), "kind": kind, **fields}) + "\n").encode()
        while data:
            data = data[os.write(self.fd, data):]

    def receive(self):
        while b"\n" not in self.buffer:
            self.buffer += os.read(self.fd, 4096)
        line, self.buffer = self.buffer.split(b"\n", 1)
        try:
            return json.loads(line)
        except ValueError:
            return self.receive()

    def ask(self, kind, **fields):
        self.next_id += 1
        self.send(kind, id=self.next_id, **fields)
        while True:
            reply = self.receive()
            if reply.get("id") == self.next_id or kind == "hello":
                return reply


HOST = None
LOG = None
CURRENT = ""


def say(text):
    line = f"[guest {time.strftime('%H:%M:%S')} {CURRENT}] {text}"
    LOG.write(line + "\n")
    LOG.flush()
    HOST.send("log", text=line)


def screenshot(session, name):
    """The guest's screen as a PNG, written without any image tool."""
    geometry = session.root.get_geometry()
    w, h = geometry.width, geometry.height
    data = session.root.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data
    rows = bytearray()
    for y in range(h):
        row = data[y * w * 4:(y + 1) * w * 4]
        rgb = bytearray(w * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
        rows += b"\0" + rgb

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    path = os.path.join(RESULTS, name + ".png")
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))
    say(f"screenshot {name}.png")


def set_clock(epoch):
    subprocess.run(["date", "-s", f"@{epoch:.3f}"], check=True, stdout=subprocess.DEVNULL)


def minute_at(lead, second=0):
    """(UTC "HH:MM", epoch s) of the first whole minute at least `lead` s away."""
    at = (int(time.time() + lead) // 60 + 1) * 60
    return datetime.datetime.fromtimestamp(at, datetime.timezone.utc).strftime("%H:%M"), at


def sleep_locks():
    """The reasons of the sleep locks logind holds now."""
    out = subprocess.run(["busctl", "--json=short", "call", "org.freedesktop.login1", "/org/freedesktop/login1",
                          "org.freedesktop.login1.Manager", "ListInhibitors"],
                         capture_output=True, text=True, check=True).stdout
    return [why for what, who, why, mode, uid, pid in json.loads(out)["data"][0] if "sleep" in what.split(":")]


def asleep_so_far():
    return time.clock_gettime(time.CLOCK_BOOTTIME) - time.clock_gettime(time.CLOCK_MONOTONIC)


def suspend(expect=None, wake_at=None, step_to=None, post_delay=None):
    """Puts the guest to sleep; returns the host's account of it once the guest is awake again.
    expect: the guest instant it should wake itself at (the host measures the error);
    wake_at: the guest instant the host wakes it from outside (nothing should wake it before);
    step_to: after the resume, the clock is set to this instant, as a longer sleep would have;
    post_delay: the resume hooks take this many seconds more."""
    for name in ("resumed", "suspending", "step-to", "post-delay"):
        try:
            os.unlink(os.path.join(STATE, name))
        except FileNotFoundError:
            pass
    for name, value in (("step-to", step_to), ("post-delay", post_delay)):
        if value is not None:
            with open(os.path.join(STATE, name), "w") as f:
                f.write(f"{value:.3f}" if name == "step-to" else str(value))
    HOST.ask("suspend", expect=expect, wake_at=wake_at)
    slept_before = asleep_so_far()
    subprocess.run(["systemctl", "suspend"], check=True)
    # Frozen meanwhile; awake again once the boot-time clock has counted a sleep that the
    # monotonic one has not. (The serial port is reset by the resume: nothing is asked before.)
    wait_for(lambda: asleep_so_far() - slept_before > 0.5, LONGEST_SLEEP_WAIT, "the sleep and the resume",
             interval=0.01)
    woke = HOST.ask("woke?")
    if "error" in woke:
        raise AssertionError(woke["error"])
    if step_to is not None:
        wait_for(lambda: os.path.exists(os.path.join(STATE, "resumed")), LONGEST_SLEEP_WAIT, "the resume hooks")
    # The instant of the wake-up on the guest's clock as it runs now.
    woke["woke"] = woke["woke_host"] + HOST.ask("sync")["offset"]
    return woke


LONGEST_SLEEP_WAIT = 600


class Case:
    """One case: its own X session, the program started in it, the figures it measured."""

    def __init__(self, name):
        self.name = name
        self.session = Session(screen=(1280, 800)).start()
        self.programs = []
        self.figures = {}
        self.other = None

    def start(self, ini, prefix=(), seconds=True, owner=None):
        program = RealPageProgram(self.session, ini=ini, env={"TZ": ZONE})
        self.programs.append(program)
        if owner:
            # An ordinary user's program: its folder, home and runtime folder are the user's.
            subprocess.run(["chown", "-R", owner, self.session.tmp], check=True)
        program.start(wrap=lambda argv: [*prefix, *argv])
        program.wait_page(timeout=120)
        program.wait_js("String(!!window.tavrinClockJumped)", "true", timeout=60, what="the page started")
        if not seconds:
            program.js("document.getElementById('btn-seconds').click(), 'ok'")
            program.wait_js("document.getElementById('btn-seconds').getAttribute('aria-pressed')", "false",
                            what="the seconds hidden")
        return program

    def look_away(self):
        """Another window in front, so that the ring has to bring the clock forward."""
        if self.other is None:
            self.other = OtherWindow(self.session)
        self.other.activate()

    def figure(self, key, value):
        self.figures[key] = value
        say(f"  {key}: {value}")

    def stop(self):
        for program in self.programs:
            program.stop()
        if self.other:
            self.other.destroy()
        self.session.stop()


def wait_timer_at(program, instant, what, slack=2.0, timeout=60):
    seen = []

    def check():
        seen.append(alarm_timers(program.pid))
        armed = [t for t in seen[-1] if t is not None]
        return len(armed) == 1 and abs(armed[0] - instant) < slack
    try:
        wait_for(check, timeout, what, interval=0.2)
    except HarnessError as e:
        raise AssertionError(f"{e}: expected {instant:.1f}, timers {seen[-1] if seen else None} "
                             f"(now {time.time():.1f})") from None


def check_wake(case, label, woke, expect_self=True):
    """The host's account of a wake-up: by the alarm itself, on time."""
    if expect_self:
        assert woke["by"] == "self", f"{label}: the guest did not wake by itself (woken by the {woke['by']})"
        case.figure(f"{label} wake error ms", woke["wake_error_ms"])
        assert abs(woke["wake_error_ms"]) <= SLACK_MS, f"{label}: woke {woke['wake_error_ms']} ms from the instant"
    case.figure(f"{label} slept s", round(woke["slept"], 1))


def wait_ring(case, program, label, due, woke):
    """Waits for the ring after a wake and checks that it began at once: the clock window comes in
    front (the program raises it as the page starts to ring) within the slack of the wake. Prints
    that delay, the page's own mark of the ring's start (alarms), and when the ringing view was
    drawn: under emulation the engine takes seconds to set up the ring's sound and view, which
    natively takes a quarter of a second."""
    front = wait_for(lambda: case.session.active_window() == program.main_wid and time.time(), 30,
                     f"{label}: the clock window in front")
    seen = wait_for(lambda: (v := program.js(RING_SEEN)) != "null" and float(v), 30, f"{label}: the ringing view")
    case.figure(f"{label} window in front after wake ms", round((front - woke["woke"]) * 1000))
    case.figure(f"{label} ringing view after wake ms", round(seen - woke["woke"] * 1000))
    case.figure(f"{label} ringing view after due ms", round(seen - due * 1000))
    drawn = wait_for(lambda: ring_on_screen(case, program) and time.time(), 30, f"{label}: the ringing view on screen")
    case.figure(f"{label} ringing view on screen after wake ms", round((drawn - woke["woke"]) * 1000))
    assert front - woke["woke"] <= SLACK_MS / 1000, f"{label}: the ring came late after the wake"
    assert drawn - woke["woke"] <= 20, f"{label}: the ringing view came late to the screen after the wake"
    return seen


def ring_on_screen(case, program):
    """Whether the clock window shows the ringing view's dark red, not the face's black: what is on
    the screen, where the page's state may run ahead of it."""
    window = case.session.window(program.main_wid)
    data = window.get_image(40, 40, 8, 8, X.ZPixmap, 0xFFFFFFFF).data
    pixels = [(data[i + 2], data[i + 1], data[i]) for i in range(0, len(data) - 3, 4)]
    return all(r > 50 and r > 2 * g and r > 2 * b for r, g, b in pixels)


# The cases


def case_alarm(case):
    """An alarm two minutes ahead wakes the sleeping guest and rings at once, in front; the sleep
    lock is held until a minute after the alarm and then let go."""
    hhmm, due = minute_at(110)
    program = case.start(ini_with_alarms([alarm_item(hhmm, time.time() * 1000)]))
    wait_timer_at(program, due, "the wake-up timer at the alarm")
    case.look_away()
    program.js(WATCH_RING)
    say(f"alarm at {hhmm} ({due - time.time():.0f} s ahead); suspending")
    woke = suspend(expect=due)
    check_wake(case, "alarm", woke)
    wait_ring(case, program, "alarm", due, woke)
    ringing = alarm_of(program, "a1").get("ringing")
    assert ringing and ringing["at"] == due * 1000, f"the ring stored in tavrin.ini: {ringing}"
    case.figure("alarm ring marked after wake ms", round(ringing["since"] - woke["woke"] * 1000))
    screenshot(case.session, "1-alarm-ringing")
    locks = wait_for(lambda: REASON in sleep_locks(), 10, "the sleep lock after the wake")
    assert locks
    held_until = due + 60
    wait_for(lambda: time.time() > held_until - 2, 90, "a minute after the alarm")
    assert REASON in sleep_locks(), "the sleep lock let go before a minute after the alarm"
    wait_for(lambda: REASON not in sleep_locks(), 6, "the sleep lock let go a minute after the alarm")
    case.figure("sleep lock let go after the alarm s", round(time.time() - due, 1))
    program.assert_alive()


def alarm_of(program, ident):
    return next(a for a in stored_alarms(program) if a["id"] == ident)


def stop_ring(program, label):
    program.js("window.tavrinAnswer('stop'), 'ok'")
    program.wait_js(RINGING, "false", what=f"{label}: the ring stopped")


def armed_instant(program, what, near, slack=5.0):
    """The one wake-up timer's instant, once it is within `slack` s of `near`."""
    wait_timer_at(program, near, what, slack=slack)
    return [t for t in alarm_timers(program.pid) if t is not None][0]


def case_timer_snooze(case):
    """A snooze that ends and a timer that ends while the guest sleeps both wake it and ring."""
    snoozed = time.time() + 100
    item = alarm_item(minute_at(3 * 3600)[0], time.time() * 1000)
    item["snoozeUntil"] = int(snoozed * 1000)
    program = case.start(ini_with_alarms([item]))
    due = armed_instant(program, "the wake-up timer at the snooze's end", snoozed, slack=1)
    case.look_away()
    program.js(WATCH_RING)
    say(f"snooze ends in {due - time.time():.0f} s; suspending")
    woke = suspend(expect=due)
    check_wake(case, "snooze", woke)
    wait_ring(case, program, "snooze", due, woke)
    ringing = alarm_of(program, "a1").get("ringing")
    assert ringing and ringing["source"] == "snooze", f"the snooze's ring stored in tavrin.ini: {ringing}"
    screenshot(case.session, "2-snooze-ringing")
    stop_ring(program, "snooze")

    program.js("document.querySelector('.timer-presets button[data-minutes=\"1\"]').click(), 'ok'")
    due = armed_instant(program, "the wake-up timer at the timer's end", time.time() + 60)
    case.look_away()
    program.js(WATCH_RING)
    say(f"a one-minute timer ends in {due - time.time():.0f} s; suspending")
    woke = suspend(expect=due)
    check_wake(case, "timer", woke)
    wait_ring(case, program, "timer", due, woke)
    assert '"state":"ringing"' in (stored(program, "page", "tavrin.timers") or ""), "the timer stored as ringing"
    screenshot(case.session, "2-timer-ringing")
    program.assert_alive()


NOTICE = ("(function () { var s = !document.querySelector('.alarms-sheet'); "
          "if (s) { document.activeElement && document.activeElement.blur(); window.tavrinKey('alarms'); } "
          "var p = document.querySelector('.alarms-nowake'); "
          "var r = p && !p.hidden ? p.querySelector('span').textContent : ''; "
          "if (s) window.tavrinKey('alarms'); return r; })()")
MISSED = "(function () { var m = document.querySelector('.alarm-missed'); return m ? m.textContent : ''; })()"


def case_no_capability(case):
    """An ordinary user's clock cannot wake the guest and says so; woken from outside 5 minutes
    after the alarm it rings at once, 20 minutes after it reports the alarm missed."""
    first, due = minute_at(80)
    second, due2 = minute_at(80 + 30 * 60)
    items = [alarm_item(first, time.time() * 1000), {**alarm_item(second, time.time() * 1000), "id": "a2"}]
    program = case.start(ini_with_alarms(items), prefix=["setpriv", "--reuid=clock", "--regid=clock",
                                                          "--clear-groups", "--"], owner="clock")
    wait_for(lambda: program.js(NOTICE) == "This computer will not wake for alarms while it sleeps", 30,
             "the notice that the computer will not wake")
    assert alarm_timers(program.pid) == [], "no alarm-clock timer without the capability"
    program.js(OPEN_ALARMS + ", 'ok'")
    screenshot(case.session, "3-will-not-wake")
    program.js("window.tavrinKey('alarms'), 'ok'")
    case.look_away()
    program.js(WATCH_RING)
    left = due - time.time()
    assert left > 5, "the alarm came before the suspend"
    say(f"alarm at {first} in {left:.0f} s; the host wakes the guest in 5 s, its clock at 5 minutes past")
    woke = suspend(wake_at=time.time() + 5, step_to=due + 300)
    check_wake(case, "5 min late", woke, expect_self=False)
    assert woke["by"] == "host", f"woken by the {woke['by']}"
    wait_ring(case, program, "5 min late", due, woke)
    screenshot(case.session, "3-rings-5-min-late")
    stop_ring(program, "5 min late")

    program.js(WATCH_RING)
    say(f"alarm at {second}; the host wakes the guest in 5 s, its clock at 20 minutes past")
    woke = suspend(wake_at=time.time() + 5, step_to=due2 + 1200)
    assert woke["by"] == "host", f"woken by the {woke['by']}"
    missed = wait_for(lambda: alarm_of(program, "a2").get("missed"), 20, "the alarm stored as missed")
    assert missed == due2 * 1000, f"missed {missed}, due {due2 * 1000}"
    notice = wait_for(lambda: program.js(MISSED), 10, "the missed alarm's notice")
    case.figure("missed notice", notice)
    time.sleep(3)
    assert program.js(RING_SEEN) == "null", "an alarm 20 minutes past rang"
    screenshot(case.session, "3-missed-20-min-late")
    program.assert_alive()


def face_minute(program):
    return program.js(FACE)


def expected_face(instant):
    t = datetime.datetime.fromtimestamp(instant, datetime.timezone.utc)
    return f"{t.hour % 12 or 12}:{t.minute:02d}"


def wait_face(case, program, label, since):
    """Waits for the face to show the minute of now; returns how long after `since` it did."""
    seen = []

    def right():
        seen.append((face_minute(program), time.time()))
        return seen[-1][0] in (expected_face(seen[-1][1]), expected_face(seen[-1][1] - 0.5))
    try:
        wait_for(right, 10, f"{label}: the face at the minute", interval=0.05)
    except HarnessError as e:
        raise AssertionError(f"{e}: the face showed {seen[-1][0]!r} at {seen[-1][1]:.1f}") from None
    delay = round((seen[-1][1] - since) * 1000)
    case.figure(f"{label}: the face right after ms", delay)
    case.figure(f"{label}: reads before it was right", len(seen) - 1)
    assert delay <= SLACK_MS, f"{label}: the face showed the old minute for {delay} ms"


def case_seconds_hidden(case):
    """With the seconds hidden, the face shows the right minute at once after a wake, and a change
    of the system clock moves the wake-up timer and the face at once."""
    hhmm, due = minute_at(3 * 3600)
    program = case.start(ini_with_alarms([alarm_item(hhmm, time.time() * 1000)]), seconds=False)
    wait_timer_at(program, due, "the wake-up timer at the alarm")
    # A real sleep across the turn of a minute; the host wakes the guest 4 s after it.
    turn = (int(time.time() + 15) // 60 + 1) * 60
    say(f"face {face_minute(program)}; suspending until 4 s past {expected_face(turn)}")
    woke = suspend(wake_at=turn + 4)
    check_wake(case, "across a minute", woke, expect_self=False)
    wait_face(case, program, "after the wake", woke["woke"])
    screenshot(case.session, "4-face-after-wake")

    target = due - 30
    say(f"date -s to 30 s before the alarm at {hhmm}")
    before = time.time()
    set_clock(target)
    wait_face(case, program, "after date -s", target)
    wait_timer_at(program, due, "the wake-up timer still at the alarm after date -s", slack=1, timeout=10)
    left = [t for t in alarm_timers(program.pid) if t is not None][0] - time.time()
    case.figure("wake-up timer after date -s, s to go", round(left, 1))
    case.figure("clock moved by s", round(target - before))
    screenshot(case.session, "4-face-after-date-s")
    case.look_away()
    program.js(WATCH_RING)
    woke = suspend(expect=due)
    check_wake(case, "after date -s", woke)
    wait_ring(case, program, "after date -s", due, woke)
    program.assert_alive()


def case_two_cycles(case):
    """Two suspends in a row, each woken by its alarm, and an alarm switched off before the sleep
    that wakes nothing."""
    first, due1 = minute_at(75)
    off, due_off = minute_at(75 + 60)
    second, due2 = minute_at(75 + 120)
    now = time.time() * 1000
    items = [alarm_item(first, now), {**alarm_item(off, now), "id": "a3"}, {**alarm_item(second, now), "id": "a2"}]
    program = case.start(ini_with_alarms(items))
    wait_timer_at(program, due1, "the wake-up timer at the first alarm")
    case.look_away()
    program.js(WATCH_RING)
    say(f"alarms at {first}, {off} and {second}; suspending")
    woke = suspend(expect=due1)
    check_wake(case, "cycle 1", woke)
    wait_ring(case, program, "cycle 1", due1, woke)
    stop_ring(program, "cycle 1")
    wait_timer_at(program, due_off, "the wake-up timer at the alarm to be switched off")
    program.js(OPEN_ALARMS + ", document.querySelector('[data-key=\"on:a3\"]').click(), 'ok'")
    wait_for(lambda: not alarm_of(program, "a3")["enabled"], 20, f"the alarm at {off} switched off")
    wait_timer_at(program, due2, "the wake-up timer past the switched-off alarm")
    program.js("document.querySelector('.alarms-sheet') && window.tavrinKey('alarms'), 'closed'")
    case.look_away()
    program.js(WATCH_RING)
    # The resume hooks take 8 s this time: logind tells of the resume only after the page has
    # rung, and the wake-up must still keep the computer awake.
    say(f"alarm at {off} switched off; suspending, with resume hooks that take 8 s")
    woke = suspend(expect=due2, post_delay=8)
    check_wake(case, "cycle 2", woke)
    wait_ring(case, program, "cycle 2", due2, woke)
    wait_for(lambda: os.path.exists(os.path.join(STATE, "resumed")), 30, "the slow resume hooks")
    time.sleep(2)
    assert REASON in sleep_locks(), "no sleep lock after a wake that logind told of late"
    case.figure("cycle 2 sleep lock held after the slow resume", True)
    assert [a["id"] for a in stored_alarms(program) if a.get("ringing")] == ["a2"], "only the second alarm rings"
    screenshot(case.session, "5-second-cycle-ringing")
    program.assert_alive()


CASES = {"alarm": case_alarm, "timer_snooze": case_timer_snooze, "no_capability": case_no_capability,
         "seconds_hidden": case_seconds_hidden, "two_cycles": case_two_cycles}


def main():
    global HOST, LOG, CURRENT
    os.makedirs(RESULTS, exist_ok=True)
    os.makedirs(STATE, exist_ok=True)
    LOG = open(os.path.join(RESULTS, "cases.log"), "a")
    HOST = Host()
    hello = HOST.ask("hello")
    say(f"guest runner up; booted {hello.get('booted_s')} s after QEMU started; kernel {os.uname().release}")
    names = sys.argv[1:] or list(CASES)
    failed = []
    summary = {}
    for name in names:
        CURRENT = name
        say(f"case {name}: {' '.join(CASES[name].__doc__.split())}")
        case = None
        started = time.monotonic()
        try:
            case = Case(name)
            CASES[name](case)
            say(f"case {name}: passed in {time.monotonic() - started:.0f} s")
        except BaseException as e:  # noqa: B902 (one case failing must not stop the others)
            failed.append(name)
            say(f"case {name}: FAILED: {e}")
            LOG.write(traceback.format_exc())
            if case:
                try:
                    screenshot(case.session, f"{name}-failed")
                    for i, program in enumerate(case.programs):
                        with open(os.path.join(RESULTS, f"{name}-{i}-stderr.log"), "w") as f:
                            f.write(program.stderr())
                except Exception:
                    pass
        finally:
            if case:
                summary[name] = case.figures
                case.stop()
    with open(os.path.join(RESULTS, "figures.json"), "w") as f:
        json.dump(summary, f, indent=1)
    say("failed: " + ", ".join(failed) if failed else "every case passed")
    HOST.send("done", status=1 if failed else 0)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
