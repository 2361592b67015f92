"""The program with the real clock page: a copy of the repository's html/ whose index.html loads
one extra script, the observer, which reports "loaded" and answers "eval" commands so that a test
can read the page's state; the page itself is left as it is. Also the audio pages."""

import datetime
import math
import os
import shutil
import time

from . import probe_files
from .locations import REPO
from .program import Program
from .waiting import HarnessError, wait_for

OBSERVER_FILE = probe_files.OBSERVER_FILE


def add_observer(html, probe, run_id):
    """Puts the observer into the clock page in folder `html`."""
    with open(os.path.join(html, OBSERVER_FILE), "w", encoding="utf-8") as f:
        f.write(probe_files.observer_script(probe.port, run_id))
    index = os.path.join(html, "index.html")
    with open(index, encoding="utf-8") as f:
        text = f.read()
    if text.count("</body>") != 1:
        raise HarnessError("the clock page has no single </body> to put the observer before")
    with open(index, "w", encoding="utf-8") as f:
        f.write(text.replace("</body>", f'<script src="{OBSERVER_FILE}"></script>\n</body>'))


def copy_clock_page(folder, probe=None, run_id=None):
    """Copies the repository's html/ into folder/html; with a probe, adds the observer."""
    source = os.path.join(REPO, "html")
    target = os.path.join(folder, "html")
    if os.path.exists(target):
        shutil.rmtree(target)
    shutil.copytree(source, target)
    if probe is not None:
        add_observer(target, probe, run_id)
    return target


class RealPageProgram(Program):
    """The program with the real clock page (plus the observer) as html/index.html."""

    def __init__(self, session, args=(), ini=None, env=None):
        super().__init__(session, args, ini=ini, pages=(), env=env)
        copy_clock_page(self.folder, self.probe, self.run_id)
        self.page = None  # the observer's id for the current document

    def start(self, wrap=None):
        self.page = None
        return super().start(wrap)

    def keys(self, *keys):
        """Types keys once the page itself has the keyboard: the program hands the focus to the
        engine's view after the window is activated, and a key typed before that is lost."""
        self.session.xdotool("windowactivate", "--sync", str(self.main_wid))
        self.wait_js("document.hasFocus()", "true", what="the page to have the keyboard focus")
        super().keys(*keys)

    def wait_page(self, timeout=40):
        """Waits for the window and for the page's "loaded" report after the last start."""
        mark = self.report_count()
        self.wait_window()
        # The report may have come before the window was viewable: look from the last start on.
        loaded = [r for r in self.reports("loaded") if r["received"] >= self.started_wall]
        report = loaded[-1] if loaded else self.wait_report("loaded", timeout=timeout, after=mark)
        self.page = report["page"]
        return report

    def js(self, expression, timeout=20):
        """The value of `expression` in the current document, as a string. Addressed to the
        document, since a poll of an ended program may still be open at the probe server."""
        mark = self.report_count()
        ident = self.command("eval", page=self.page, js=expression)
        return self.wait_report("result", lambda r: r["data"]["id"] == ident, timeout, after=mark)["data"]["value"]

    def wait_js(self, expression, expected, timeout=20, what=None):
        """Waits until `expression` evaluates to `expected` (a string) in the page."""
        seen = []

        def check():
            seen.append(self.js(expression))
            return seen[-1] == expected
        try:
            wait_for(check, timeout, what or f"{expression} == {expected!r}", interval=0.1)
        except HarnessError as e:
            raise AssertionError(f"{e}; last value {seen[-1] if seen else None!r}") from None


def write_audio_pages(program):
    """html/index.html and html/other.html, each making an AudioContext as it loads and reporting
    its state 1.5 s later; index.html goes on to other.html, which comes back to index.html?again=1."""
    folder = os.path.join(program.folder, "html")
    os.makedirs(folder, exist_ok=True)
    page = probe_files.audio_page(program.probe.port, program.run_id)
    for name in ("index.html", "other.html"):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(page)


def next_alarm_minute(zone, lead=40):
    """(local "HH:MM", epoch seconds) of the first whole minute in `zone` at least `lead` s away."""
    from zoneinfo import ZoneInfo
    # Zone offsets are whole minutes, so local minute boundaries fall on the epoch's.
    at = math.ceil((time.time() + lead) / 60) * 60
    return datetime.datetime.fromtimestamp(at, ZoneInfo(zone)).strftime("%H:%M"), at
