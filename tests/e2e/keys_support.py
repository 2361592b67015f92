"""Helpers for the key, page-message and load-error tests, on top of harness.py.

- The call-logging shim (shims/call_log.c, preloaded): the text of the program's message boxes,
  and the beep, restore, raise and urgency calls of an alarm.
- Waiting until every report that the probe page sent before a marker has arrived; navigation.
- A second, plain X window to move the focus away from the clock window; watching properties.
- Reading tavrin.ini back.

The parts live in support/; this module gathers the names the tests use.
"""

import harness  # noqa: F401  (first: it makes sure that Xlib can be imported)
from support.call_log import CALLS_ENV, CallLog, build_shim  # noqa: F401
from support.other_window import OtherWindow  # noqa: F401
from support.probe_steps import (FULL_SCREEN, alarms_from, keydowns, keys_then_marker, leave,  # noqa: F401
                                 navigate, page_calls, reload_then_marker, settle, wait_full_screen)
from support.settings_file import read_settings, stored_zone, wait_stored_zone  # noqa: F401
from support.window_watch import PropertyWatcher  # noqa: F401
