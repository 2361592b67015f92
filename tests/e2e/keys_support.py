"""Helpers for the key, page-message and load-error tests, on top of harness.py.

- A preloaded shim that records what the program asks of GTK where X alone cannot show it: the
  text of its message boxes, and the beep, restore, raise and urgency calls of an alarm.
- Waiting until every report that the probe page sent before a marker has arrived (its requests
  may overtake each other on the way to the probe server).
- A second, plain X window to move the focus away from the clock window.
- Reading tavrin.ini back.
"""

import os
import signal
import subprocess
import tempfile
import threading
import time

from harness import parse_settings, wait_for  # first: it makes sure that Xlib can be imported
from Xlib import X, Xutil
from Xlib import display as xdisplay

CALLS_ENV = "TAVRIN_TEST_CALL_LOG"

SHIM_SOURCE = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* One record: "<name> <seconds since the epoch> <bytes>\n<text>\n"; the text may hold new lines. */
static void Record(const char* name, const char* text)
{
    const char* path = getenv("TAVRIN_TEST_CALL_LOG");
    if (!path)
        return;
    FILE* f = fopen(path, "a");
    if (!f)
        return;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    fprintf(f, "%s %ld.%06ld %zu\n%s\n", name, (long)now.tv_sec, now.tv_nsec / 1000, strlen(text), text);
    fclose(f);
}

static void* Next(const char* name)
{
    return dlsym(RTLD_NEXT, name);
}

void* gtk_message_dialog_new(void* parent, int flags, int type, int buttons, const char* format, ...)
{
    void* (*real)(void*, int, int, int, const char*, ...) = Next("gtk_message_dialog_new");
    char* text = NULL;
    if (format)
    {
        va_list ap;
        va_start(ap, format);
        if (vasprintf(&text, format, ap) < 0)
            text = NULL;
        va_end(ap);
    }
    Record("message", text ? text : "");
    void* dialog = text ? real(parent, flags, type, buttons, "%s", text) : real(parent, flags, type, buttons, NULL);
    free(text);
    return dialog;
}

void gtk_message_dialog_format_secondary_text(void* dialog, const char* format, ...)
{
    void (*real)(void*, const char*, ...) = Next("gtk_message_dialog_format_secondary_text");
    char* text = NULL;
    if (format)
    {
        va_list ap;
        va_start(ap, format);
        if (vasprintf(&text, format, ap) < 0)
            text = NULL;
        va_end(ap);
    }
    Record("secondary", text ? text : "");
    if (text)
        real(dialog, "%s", text);
    else
        real(dialog, NULL);
    free(text);
}

void gdk_beep(void)
{
    Record("beep", "");
    ((void (*)(void))Next("gdk_beep"))();
}

void gtk_window_deiconify(void* window)
{
    Record("deiconify", "");
    ((void (*)(void*))Next("gtk_window_deiconify"))(window);
}

void gtk_window_present(void* window)
{
    Record("present", "");
    ((void (*)(void*))Next("gtk_window_present"))(window);
}

void gtk_window_set_urgency_hint(void* window, int setting)
{
    Record("urgency", setting ? "1" : "0");
    ((void (*)(void*, int))Next("gtk_window_set_urgency_hint"))(window, setting);
}
"""


def build_shim(folder):
    """Compiles the call-recording shim into `folder`; returns the path of the shared object."""
    source = os.path.join(folder, "call_log.c")
    shim = os.path.join(folder, "call_log.so")
    with open(source, "w", encoding="utf-8") as f:
        f.write(SHIM_SOURCE)
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", shim, source, "-ldl"], check=True)
    return shim


class CallLog:
    """The records that the shim wrote for one program."""

    def __init__(self, folder):
        fd, self.path = tempfile.mkstemp(prefix="calls-", suffix=".log", dir=folder)
        os.close(fd)

    def env(self, shim):
        return {"LD_PRELOAD": shim, CALLS_ENV: self.path}

    def records(self):
        """[(name, time, text)] in the order the program made the calls."""
        with open(self.path, "rb") as f:
            data = f.read()
        found, pos = [], 0
        while pos < len(data):
            end = data.index(b"\n", pos)
            name, stamp, size = data[pos:end].decode().split(" ")
            start = end + 1
            text = data[start:start + int(size)].decode("utf-8", "replace")
            found.append((name, float(stamp), text))
            pos = start + int(size) + 1
        return found

    def names(self, start=0):
        return [name for name, _, _ in self.records()[start:]]

    def messages(self):
        return [text for name, _, text in self.records() if name == "message"]

    def count(self):
        return len(self.records())


# ----------------------------------------------------------------------------------------------
# Probe reports


def settle(program, marker):
    """Waits until every report that the marker's page sent before the marker has arrived."""
    page, seq = marker["page"], marker["seq"]

    def complete():
        seen = {r["seq"] for r in program.reports() if r.get("page") == page}
        return all(s in seen for s in range(seq))
    wait_for(complete, 20, f"the reports before #{seq} of the probe page")


def keys_then_marker(program, *keys, marker="m", activate=True, burst=False):
    """Types `keys` and then the marker key; returns every report that came in between, once all
    have arrived. Keys are delivered in order, so whatever the page got from `keys` is in there.
    With activate, the clock window is activated first (no click). With burst, the keys are typed
    while the program is stopped, so that it finds them all waiting, as when it is busy."""
    mark = program.report_count()
    if activate:
        program.activate()
    if burst:
        os.kill(program.pid, signal.SIGSTOP)
    try:
        # A burst still leaves a few milliseconds between keys: the X server stamps events in
        # whole milliseconds, and no keyboard presses the same key twice within one, which is
        # what tells a new press from one the engine hands back.
        program.session.xdotool("key", "--delay", "4" if burst else "60", *keys, marker)
    finally:
        if burst:
            os.kill(program.pid, signal.SIGCONT)
    end = program.wait_report("keydown", lambda r: r["data"]["key"] == marker, after=mark)
    settle(program, end)
    between = [r for r in program.reports()[mark:] if r is not end]
    # In the order each document sent them; documents in the order they first reported.
    first = {}
    for r in between:
        first.setdefault(r.get("page"), r["received"])
    return sorted(between, key=lambda r: (first[r.get("page")], r["seq"]))


def keydowns(reports):
    """(key, ctrl, shift, alt) of each keydown report, modifier-only presses left out."""
    return [(r["data"]["key"], r["data"]["ctrlKey"], r["data"]["shiftKey"], r["data"]["altKey"])
            for r in reports if r["kind"] == "keydown"
            and r["data"]["key"] not in ("Control", "Shift", "Alt", "Meta")]


def alarms_from(program, page=None):
    """Like Program.get_alarms, from one document of the probe page. After a navigation the old
    document's last poll may still be open at the probe server, so commands name their page."""
    mark = program.report_count()
    program.post("getalarms", page=page)
    return program.wait_report("tavrinAlarms", lambda r: page is None or r["page"] == page, after=mark)["data"]["list"]


def navigate(program, page, url):
    """Has document `page` go to `url` (a probe page); returns the new document's "loaded" report."""
    mark = program.report_count()
    program.command("navigate", page=page, url=url)
    return program.wait_report("loaded", lambda r: r["page"] != page, after=mark)


def leave(program, page, js, back_to=None):
    """Runs `js` in document `page` to leave it; returns the id of the document that reports next:
    a new load, or document `back_to` brought back from the engine's page cache."""
    mark = program.report_count()
    program.command("eval", page=page, js=js)
    if back_to:
        program.command("state", page=back_to)

    def other():
        program.assert_alive()
        return next((r["page"] for r in program.reports()[mark:] if r.get("page") not in (None, page)), None)
    return wait_for(other, 30, "another document of the probe page to report")


def page_calls(reports):
    """The names that window.tavrinKey was called with."""
    return [r["data"]["name"] for r in reports if r["kind"] == "tavrinKey"]


# ----------------------------------------------------------------------------------------------
# Windows


FULL_SCREEN = "_NET_WM_STATE_FULLSCREEN"


def wait_full_screen(program, on, what=None, timeout=20, page=None):
    """Waits for the window manager's full-screen state; then checks, after a round trip through
    the program's event loop, that it stays (a later request would have been sent by then)."""
    what = what or ("full screen" if on else "windowed mode")
    wait_for(lambda: (FULL_SCREEN in program.state()) == on, timeout, what)
    alarms_from(program, page)
    if (FULL_SCREEN in program.state()) != on:
        raise AssertionError(f"the window left {what} again")


class PropertyWatcher:
    """Records, with the time of arrival, the property changes and map events of one window.

    A change that comes and goes between two polls is still seen here."""

    def __init__(self, session, wid):
        self.x = xdisplay.Display(session.display_name)
        self.window = self.x.create_resource_object("window", wid)
        self.window.change_attributes(event_mask=X.PropertyChangeMask | X.StructureNotifyMask)
        self.x.sync()
        self.events = []  # (time.time(), property name or event class name)
        self.lock = threading.Lock()
        self.closed = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        try:
            while not self.closed:
                event = self.x.next_event()
                stamp = time.time()
                if event.type == X.PropertyNotify:
                    name = self.x.get_atom_name(event.atom)
                else:
                    name = type(event).__name__
                with self.lock:
                    self.events.append((stamp, name))
        except Exception:
            pass  # the connection was closed

    def count(self):
        with self.lock:
            return len(self.events)

    def first(self, predicate, start=0):
        with self.lock:
            found = [e for e in self.events[start:] if predicate(e)]
        return found[0] if found else None

    def close(self):
        self.closed = True
        try:
            self.x.close()
        except Exception:
            pass


class OtherWindow:
    """A plain managed window of the test itself, to take the focus from the clock window."""

    def __init__(self, session, title="Other window"):
        self.session = session
        screen = session.x.screen()
        self.window = session.root.create_window(
            50, 50, 300, 200, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
            background_pixel=screen.white_pixel, event_mask=X.KeyPressMask)
        self.window.set_wm_name(title)
        self.window.set_wm_hints(flags=Xutil.InputHint, input=1)
        self.window.map()
        session.x.sync()
        self.id = self.window.id
        wait_for(lambda: self.id in session.client_windows() and session.window_mapped(self.id), 20,
                 "the other window to be managed")

    def activate(self):
        self.session.xdotool("windowactivate", "--sync", str(self.id))
        wait_for(lambda: self.session.active_window() == self.id, 20, "the other window to be active")

    def destroy(self):
        try:
            self.window.destroy()
            self.session.x.sync()
        except Exception:
            pass


# ----------------------------------------------------------------------------------------------
# tavrin.ini


def read_settings(program):
    """tavrin.ini parsed in the library's INI form, or None when there is no file."""
    try:
        return parse_settings(program.read_ini())
    except FileNotFoundError:
        return None


def stored_zone(program):
    """The "timezone" entry of the [clock] group, or None."""
    parser = read_settings(program)
    if parser is None or not parser.has_option("clock", "timezone"):
        return None
    return parser.get("clock", "timezone")


def wait_stored_zone(program, zone, timeout=20):
    wait_for(lambda: stored_zone(program) == zone, timeout, f"tavrin.ini to hold the time zone {zone!r}")
