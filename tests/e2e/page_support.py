"""Helpers for running the real clock page in the real program, on top of harness.py.

- RealPageProgram: a copy of the executable with the repository's html/ beside it and the
  observer in its index.html; the audio pages.
- Writing tavrin.ini with an alarms list, and reading the list back.
- Watching one window's map events and urgency hints; minimising; pixels and screenshots.
- Where WebKitGTK keeps localStorage under the private HOME, and reading it.

The parts live in support/; this module gathers the names the tests use.
"""

import harness  # noqa: F401  (first: it makes sure that Xlib can be imported)
from support import probe_files
from support.local_storage import local_storage_files, local_storage_value  # noqa: F401
from support.program import minimise  # noqa: F401
from support.real_page import (OBSERVER_FILE, RealPageProgram, add_observer, copy_clock_page,  # noqa: F401
                               next_alarm_minute, write_audio_pages)
from support.screen import lit_pixels, screenshot, wait_painted  # noqa: F401
from support.settings_file import (alarm_item, ini_with_alarms, read_settings, stored,  # noqa: F401
                                   stored_alarms)
from support.settings_file import unescape as _unescape  # noqa: F401
from support.window_watch import CHANGE_PROPERTY, URGENCY, WM_HINTS, WindowWatcher  # noqa: F401

# The observer and the audio page with "@PORT@" and "@RUN@" still to fill in.
OBSERVER_JS = probe_files.observer_script("@PORT@", "@RUN@")
AUDIO_PAGE = probe_files.audio_page("@PORT@", "@RUN@")
