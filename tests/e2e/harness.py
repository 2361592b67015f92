"""End-to-end harness: runs the real Tavrin executable under its own X server, window manager and
session bus, with a probe page in place of the clock page.

One Session per test file (Xvfb, openbox, dbus-daemon, a stand-in screen saver service and the
probe server); one fresh Program per test (a copy of the executable in its own folder, with its
own html/ and tavrin.ini). Everything is stopped by process id, also when a test fails.

The parts live in support/, one job to a module; this module gathers the names the tests use.
"""

import support  # noqa: F401  (first: it makes sure that Xlib can be imported)
from support import probe_files
from support.fixtures import E2ETestCase, main  # noqa: F401
from support.locations import EXE, HERE, REPO, shim  # noqa: F401
from support.probe_server import ProbeServer  # noqa: F401
from support.processes import descendants, kill_pids, spawn, stop_process  # noqa: F401
from support.program import APP_TITLE, WINDOW_H, WINDOW_W, Program  # noqa: F401
from support.session import Session  # noqa: F401
from support.settings_file import parse_settings  # noqa: F401
from support.waiting import HarnessError, wait_for  # noqa: F401
from support.xsession import SCREEN_H, SCREEN_W  # noqa: F401

# The probe page with "@PORT@" and "@RUN@" still to fill in.
PROBE_PAGE = probe_files.probe_page("@PORT@", "@RUN@")
