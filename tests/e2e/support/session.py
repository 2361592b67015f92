"""What one end-to-end test file runs under: its own X session, the stand-in screen saver
service on its bus, and the probe server."""

from .probe_server import ProbeServer
from .screensaver import ScreenSaverStandIn
from .xsession import XSession


class Session(XSession):
    def __init__(self, screen=None):
        super().__init__(**({"screen": screen} if screen else {}))
        self.probe = None
        self.saver = None

    @property
    def saver_log(self):
        return self.saver.log if self.saver else None

    def start(self):
        super().start()
        try:
            self.saver = ScreenSaverStandIn(self)
            self.probe = ProbeServer()
        except BaseException:
            self.stop()
            raise
        return self

    def saver_records(self, start=0):
        """Records of the stand-in service, from line `start` on."""
        return self.saver.records(start)

    def saver_count(self):
        return self.saver.count()

    def stop(self):
        if self.probe:
            self.probe.close()
            self.probe = None
        super().stop()
