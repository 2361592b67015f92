"""What a window shows: sampled pixels, waiting for the page to be drawn, screenshots."""

import subprocess
import time

from Xlib import X

from .waiting import wait_for


def lit_pixels(session, wid, step=97):
    """How many of every `step`-th pixel of the window's client area are not near black: the page
    draws light on black, and the engine shows black until its first frame."""
    window = session.window(wid)
    geometry = window.get_geometry()
    data = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF).data
    return sum(1 for i in range(0, len(data) - 3, 4 * step) if max(data[i], data[i + 1], data[i + 2]) > 40)


def wait_painted(session, wid, timeout=20):
    """Waits until the window shows the page (some 50 sampled pixels lit); returns when."""
    wait_for(lambda: session.window_mapped(wid) and lit_pixels(session, wid) >= 50, timeout,
             "the page to be drawn in the window")
    return time.time()


def screenshot(session, path):
    """The whole screen as a PNG, for a person to look at."""
    subprocess.run(["import", "-window", "root", path], env=session.base_env(), check=True, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return path
