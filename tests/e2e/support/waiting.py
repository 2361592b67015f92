"""Waiting on a condition by polling, with a clear error when it does not come."""

import time

from Xlib import error as xerror


class HarnessError(AssertionError):
    """A wait that timed out or a piece of the harness that did not come up."""


def wait_for(predicate, timeout, what, interval=0.05):
    """Polls predicate until it returns a true value; returns that value or fails with `what`."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except (xerror.XError, OSError, ValueError) as e:
            last_error = e
        if time.monotonic() >= deadline:
            extra = f" (last error: {last_error!r})" if last_error else ""
            raise HarnessError(f"timed out after {timeout:g} s waiting for {what}{extra}")
        time.sleep(interval)
