"""A copy of /etc that programs see in its place, so a test can change the system's time zone."""

import os
import subprocess


class OwnEtc:
    """A copy of /etc that programs see in its place (in a mount namespace of their own), so a
    test can change the system's time zone as timedatectl does (a new /etc/localtime link renamed
    over the old one) without touching the machine's own. Start a program seeing it with
    `program.start(wrap=etc.command)`."""

    def __init__(self, session, zone):
        self.path = os.path.join(session.tmp, "etc")
        if not os.path.isdir(self.path):
            subprocess.run(["cp", "-a", "/etc", self.path], check=True)
        self.set_zone(zone)

    def set_zone(self, zone):
        link = os.path.join(self.path, "localtime")
        temporary = link + ".new"
        if os.path.lexists(temporary):
            os.unlink(temporary)
        os.symlink(f"/usr/share/zoneinfo/{zone}", temporary)
        os.rename(temporary, link)
        with open(os.path.join(self.path, "timezone.new"), "w", encoding="utf-8") as f:
            f.write(zone + "\n")
        os.rename(os.path.join(self.path, "timezone.new"), os.path.join(self.path, "timezone"))

    def command(self, argv):
        """argv run with this copy mounted on /etc, in a mount namespace of its own."""
        return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                'mount --bind "$0" /etc && exec "$@"', self.path, *argv]
