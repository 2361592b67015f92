"""The pages the tests put in place of the clock page, read from tests/e2e/pages: the probe page,
the observer added to the real page, the audio page. Each is filled in with the probe server's
port and the run it reports to; the probe page and the observer share one client script."""

import os

from .locations import PAGES

OBSERVER_FILE = "e2e-observer.js"


def _read(name):
    with open(os.path.join(PAGES, name), encoding="utf-8") as f:
        return f.read()


def _fill(text, port, run):
    return text.replace("@PORT@", str(port)).replace("@RUN@", run)


def probe_page(port, run):
    """The probe page, with its client script inline: it must work from a file: address too."""
    page = _read("probe.html").replace("/* @CLIENT@ */", _read("probe-client.js"))
    return _fill(page, port, run)


def observer_script(port, run):
    """The observer with its client, in a scope of its own so that the page sees no new globals."""
    return _fill("(function () {\n" + _read("probe-client.js") + "\n" + _read("observer.js") + "})();\n", port, run)


def audio_page(port, run):
    return _fill(_read("audio.html"), port, run)
