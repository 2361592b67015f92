"""A plain managed window of the test itself, to take the focus from the clock window."""

from Xlib import X, Xutil

from .waiting import wait_for


class OtherWindow:
    def __init__(self, session, title="Other window"):
        self.session = session
        screen = session.x.screen()
        self.window = session.root.create_window(
            50, 50, 300, 200, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
            background_pixel=screen.white_pixel, event_mask=X.KeyPressMask)
        self.window.set_wm_name(title)
        self.window.set_wm_hints(flags=Xutil.InputHint, input=1)
        self.window.map()
        session.x.sync()
        self.id = self.window.id
        wait_for(lambda: self.id in session.client_windows() and session.window_mapped(self.id), 20,
                 "the other window to be managed")

    def activate(self):
        self.session.xdotool("windowactivate", "--sync", str(self.id))
        wait_for(lambda: self.session.active_window() == self.id, 20, "the other window to be active")

    def destroy(self):
        try:
            self.window.destroy()
            self.session.x.sync()
        except Exception:
            pass
