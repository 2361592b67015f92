"""Test tooling for the end-to-end tests and the bench, one job to each module:

waiting        HarnessError and wait_for, the polling wait
processes      starting helpers that die with the test, ending process trees by id
locations      the source tree, the program under test, the C shims and stand-in programs
xsession       an X server, a window manager and a session bus of their own
windows        reading and asking for things of X windows
screensaver    the stand-in org.freedesktop.ScreenSaver service and its records
probe_files    the probe page, its observer and the audio page, from tests/e2e/pages
probe_server   the loopback HTTP server that probe pages report to and take commands from
session        what an end-to-end test file runs under: X session, stand-in service, probe server
program        a copy of the program under test in a folder of its own (started once, or twice
               beside itself), and driving its window
fixtures       E2ETestCase: one session per test class, one program per test
settings_file  the one reader of tavrin.ini, and alarms lists in the page's stored form
real_page      the program with the real clock page and the observer
probe_steps    steps on the probe page: keys with a marker, navigation, waiting on full screen
window_watch   recording a window's map events, property changes and urgency writes as they happen
other_window   a plain window of the test's own to take the focus
screen         pixels of a window, screenshots
local_storage  the engine's localStorage files
call_log       the records of the call-logging shim
engine         the engine's web processes below the program, killing one, what a process maps
               and the connections it accepted
browser        a stand-in default web browser that records what it is asked to open
drag           a drag from another program's window
own_etc        a copy of /etc with a time zone of the test's, for a program started in it

The tests import from these modules directly. Beside this package: pages/ (the probe page, its
observer, the audio page), shims/ (C libraries preloaded into the program) and stand_ins/ (small
programs that play a part of the desktop: the screen saver and notification services, the drag
source).
"""

import os
import sys

try:
    import Xlib  # noqa: F401
    import gi  # noqa: F401  (the stand-in service needs it; fail here rather than later)
except ImportError:
    # Debian's python3-xlib and python3-gi belong to the system interpreter; another python3
    # found first on PATH (a version manager's) would not see them.
    system_python = "/usr/bin/python3"
    if os.path.exists(system_python) and not os.environ.get("TAVRIN_E2E_REEXEC") and \
            os.path.realpath(sys.executable) != os.path.realpath(system_python):
        os.environ["TAVRIN_E2E_REEXEC"] = "1"
        os.execv(system_python, [system_python] + sys.argv)
    raise
