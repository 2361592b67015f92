"""A drag from another program's window (stand_ins/drag_source.py), as a hand on a mouse makes it."""

import select
import subprocess
import time

from .locations import stand_in
from .processes import spawn, stop_process
from .waiting import HarnessError, wait_for


class DragSource:
    """A window of another program that offers `uri` for dragging."""

    TITLE = "Tavrin drag source"

    def __init__(self, session, uri):
        self.session = session
        self.proc = spawn(["/usr/bin/python3", stand_in("drag_source"), uri],
                          env=session.base_env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if not select.select([self.proc.stdout], [], [], 30)[0] or self.proc.stdout.readline().strip() != b"ready":
            self.close()
            raise HarnessError("the drag source did not come up")
        self.wid = wait_for(lambda: next((w for w in session.client_windows()
                                          if session.window_title(w) == self.TITLE), None), 20, "the drag source")

    def drag_to(self, wid):
        """Drags from the source's label to the middle of window `wid` as a hand on a mouse would."""
        sx, sy, sw, sh = self.session.client_geometry(self.wid)
        tx, ty, tw, th = self.session.client_geometry(wid)
        start, end = (sx + sw // 2, sy + sh // 2), (tx + tw // 2, ty + th // 2)
        self.session.xdotool("mousemove", "--sync", str(start[0]), str(start[1]))
        self.session.xdotool("mousedown", "1")
        steps = 25
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.session.xdotool("mousemove", str(x), str(y))
            time.sleep(0.04)
        time.sleep(0.5)
        self.session.xdotool("mouseup", "1")
        # The source hears when the drag is over, dropped or refused.
        if select.select([self.proc.stdout], [], [], 10)[0]:
            return self.proc.stdout.readline().strip().decode()
        return ""

    def close(self):
        stop_process(self.proc)
        if self.proc.stdout:
            self.proc.stdout.close()
