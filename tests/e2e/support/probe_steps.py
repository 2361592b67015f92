"""Steps on the probe page that several tests take: typing keys up to a marker key and collecting
what the page got, asking for the stored alarms from one document, leaving a document, waiting
on full screen."""

import os
import signal

from .waiting import wait_for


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


def reload_then_marker(program, *keys, marker="m", activate=True):
    """Like keys_then_marker for keys that reload the page: the marker is typed only once the new
    document has reported "loaded", since a key typed while the page reloads is lost."""
    before = program.reports("loaded")[-1]["page"]
    mark = program.report_count()
    if activate:
        program.activate()
    program.session.xdotool("key", "--delay", "60", *keys)
    program.wait_report("loaded", lambda r: r["page"] != before, after=mark)
    keys_then_marker(program, marker=marker, activate=False)
    return [r for r in program.reports()[mark:] if not (r["kind"] == "keydown" and r["data"]["key"] == marker)]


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


FULL_SCREEN = "_NET_WM_STATE_FULLSCREEN"


def wait_full_screen(program, on, what=None, timeout=20, page=None):
    """Waits for the window manager's full-screen state; then checks, after a round trip through
    the program's event loop, that it stays (a later request would have been sent by then)."""
    what = what or ("full screen" if on else "windowed mode")
    wait_for(lambda: (FULL_SCREEN in program.state()) == on, timeout, what)
    alarms_from(program, page)
    if (FULL_SCREEN in program.state()) != on:
        raise AssertionError(f"the window left {what} again")
