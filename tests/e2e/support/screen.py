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


def window_pixels(session, wid):
    """The window's client area as the X server has it, 4 bytes a pixel."""
    window = session.window(wid)
    geometry = window.get_geometry()
    return window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF).data


def differing_after_expose(session, wid):
    """How many pixels of the window change when every window is exposed and drawn again whole
    (xrefresh), which a program that drew all its changes leaves as they were; None if a minute
    of the clock turned meanwhile (the face then changes rightly)."""
    def grab():
        data = window_pixels(session, wid)
        return [data[i:i + 3] for i in range(0, len(data), 4)]
    minute = int(time.time() // 60)
    before = grab()
    subprocess.run(["xrefresh"], env=session.base_env(), check=True, timeout=30)
    # The exposed window is drawn on the program's next turn of its loop: wait for it to settle.
    after = grab()
    deadline = time.time() + 3
    while time.time() < deadline:
        time.sleep(0.2)
        again = grab()
        if again == after:
            break
        after = again
    if int(time.time() // 60) != minute:
        return None
    return sum(1 for a, b in zip(before, after) if a != b)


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
