"""The notification of a ring answers only for the desktop's notification service: a program that
emits the service's signals from a connection of its own neither answers the ring nor makes the
clock forget the notice it shows, and a signal of the wrong form is passed over quietly."""

import subprocess

from support.fixtures import E2ETestCase, main
from support.other_window import OtherWindow
from support.waiting import HarnessError, wait_for
from test_wake import FakeDesktop

NOTIFY_PATH = "/org/freedesktop/Notifications"
NOTIFY = "org.freedesktop.Notifications"
# Records the page's answers to the notice's buttons.
RECORD_ANSWERS = ("window.tavrinAnswer = function (a) { probeClient.send('answer', {action: a}); }, "
                  "'ready'")


class ForgedSignalsTest(E2ETestCase):
    def emit(self, signal, *args):
        """Emits a signal with the service's path and interface from a connection of its own."""
        subprocess.run(["gdbus", "emit", "--session", "--object-path", NOTIFY_PATH,
                        "--signal", f"{NOTIFY}.{signal}", *args],
                       env=self.session.base_env(), check=True, capture_output=True, timeout=30)

    def test_only_the_service_answers_a_ring(self):
        desktop = FakeDesktop(self.session, "notifications")
        self.addCleanup(desktop.stop)
        program = self.launch_loaded()
        self.assertEqual(program.eval(RECORD_ANSWERS), "ready")
        other = OtherWindow(self.session)
        self.addCleanup(other.destroy)
        other.activate()

        program.post("ring:07:30\nWake up\nStop\nSnooze 10 min")
        notice = wait_for(lambda: desktop.records("Notify"), 30, "the notification of the ring")[0]
        nid = str(notice["id"])

        # Forged by another connection: the right form, then forms the interface does not have.
        self.emit("ActionInvoked", f"uint32 {nid}", '"snooze"')
        self.emit("NotificationClosed", f"uint32 {nid}", "uint32 2")
        self.emit("ActionInvoked", nid, '"stop"')
        self.emit("ActionInvoked", '"x"', '"stop"')
        self.emit("ActionInvoked", nid)
        self.emit("NotificationClosed", '"x"', '"y"')
        # Then the service itself.
        desktop.invoke(notice["id"], "stop")
        try:
            wait_for(lambda: program.reports("answer"), 30, "the answer of the service's Stop")
        except HarnessError:
            pass
        answers = [r["data"]["action"] for r in program.reports("answer")]
        self.assertEqual(answers, ["stop"], "only the service's own signal answers the ring")

        # The notice is still the clock's: the end of the ring withdraws it.
        program.post("ring:")
        wait_for(lambda: [r for r in desktop.records("CloseNotification") if str(r["id"]) == nid], 30,
                 "the notification withdrawn when the ring ended")
        self.assertNotIn("CRITICAL", program.stderr())
        program.assert_alive()


if __name__ == "__main__":
    main()
