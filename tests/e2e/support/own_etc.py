"""A copy of /etc that programs see in its place, so a test can change the system's time zone."""

import functools
import os
import subprocess
import unittest


@functools.lru_cache(maxsize=None)
def mount_namespace_problem():
    """Why this system cannot give a program a mount namespace of its own, or None where it can.
    Inside a chroot or some containers "/" is no mount point and unshare cannot make it private."""
    try:
        done = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30)
    except (OSError, subprocess.TimeoutExpired) as error:
        return f"unshare did not run: {error}"
    if done.returncode != 0:
        return "no mount namespace here: " + done.stdout.decode(errors="replace").strip()
    return None


class OwnEtc:
    """A copy of /etc that programs see in its place (in a mount namespace of their own), so a
    test can change the system's time zone as timedatectl does (a new /etc/localtime link renamed
    over the old one) without touching the machine's own. Start a program seeing it with
    `program.start(wrap=etc.command)`."""

    def __init__(self, session, zone):
        problem = mount_namespace_problem()
        if problem:
            raise unittest.SkipTest(problem)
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
