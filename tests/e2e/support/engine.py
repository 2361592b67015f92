"""The engine's web processes below a program: finding them, and killing one as the out-of-memory
killer would."""

import os
import re
import signal
import subprocess

from .processes import descendants
from .waiting import wait_for


def web_processes(program):
    """Process ids of the engine's web processes below the program."""
    found = []
    for pid in descendants(program.pid):
        try:
            with open(f"/proc/{pid}/comm", encoding="utf-8") as f:
                if f.read().strip().startswith("WebKitWebProces"):
                    found.append(pid)
        except OSError:
            continue
    return found


def kill_web_process(program):
    """SIGKILLs the engine's web process (as the out-of-memory killer would); returns its pid."""
    pids = wait_for(lambda: web_processes(program), 20, "the engine's web process")
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    return pids


def engine_version(exe):
    """(major, minor) of the WebKitGTK that the program at exe links, from its development package."""
    lines = subprocess.run(["ldd", exe], stdout=subprocess.PIPE, check=True, timeout=60).stdout.decode()
    module = next(re.search(r"lib(webkit2gtk-4\.\d)\.so", line).group(1)
                  for line in lines.splitlines() if "libwebkit2gtk-" in line)
    version = subprocess.run(["pkg-config", "--modversion", module], stdout=subprocess.PIPE, check=True,
                             timeout=60).stdout.decode().strip()
    return tuple(int(part) for part in version.split(".")[:2])
