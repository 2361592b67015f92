"""The engine's web processes below a program: finding them, killing one as the out-of-memory
killer would, the files a process maps and the connections it accepted."""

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


def mapped_files(pid):
    """The real paths of the files process `pid` maps (its libraries, the modules it loaded)."""
    found = set()
    with open(f"/proc/{pid}/maps", encoding="utf-8", errors="replace") as f:
        for line in f:
            fields = line.split(None, 5)
            if len(fields) == 6 and fields[5].startswith("/"):
                found.add(os.path.realpath(fields[5].rstrip("\n").removesuffix(" (deleted)")))
    return found


def accepted_connections(pid):
    """Addresses of the Unix sockets that process `pid` listens on, each with the number of
    connections it holds that were accepted there (a D-Bus server's peers, say)."""
    inodes = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[len("socket:["):-1])
    listening, connected = set(), []
    with open(f"/proc/{pid}/net/unix", encoding="utf-8") as f:
        next(f)
        for line in f:
            # Num RefCount Protocol Flags Type St Inode [Path]
            fields = line.split()
            if len(fields) < 8 or fields[6] not in inodes:
                continue
            if int(fields[3], 16) & 0x10000:  # accepts connections
                listening.add(fields[7])
            elif fields[5] == "03":  # connected
                connected.append(fields[7])
    return {address: connected.count(address) for address in listening}
