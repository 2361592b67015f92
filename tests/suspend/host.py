#!/usr/bin/env python3
"""The host's half of the suspend test: starts the guest in QEMU, watches QEMU's monitor (QMP) for
the guest's SUSPEND and WAKEUP, answers the guest's runner on its second serial port and wakes the
guest from outside when a case asks for it, then reads the results off the third disk.

Usage: host.py IMAGE_DIR INPUTS_TAR OUT_DIR [CASE ...]   (the guest runs the cases named, or all)

The guest's runner sends one JSON object a line, each with "t", the guest's clock when it was
sent. The host keeps its own clock for what it measures: the difference between the two at a
message maps a guest instant to a host one (serial latency is a few ms; the guest's clock moves
by up to a second at each resume, since the CMOS clock it is set from counts whole seconds)."""

import json
import os
import queue
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

# An alarm that does not wake the guest: wake it from here this long after, and fail the case.
SELF_WAKE_GRACE = 20
# A suspend that nothing is due to end: the longest the host lets the guest sleep.
LONGEST_SLEEP = 300
WHOLE_RUN = 40 * 60


def log(text):
    print(f"[host {time.strftime('%H:%M:%S')}] {text}", flush=True)


class Monitor:
    """QEMU's machine protocol on a Unix socket: events with the host time they arrived."""

    def __init__(self, path):
        self.sock = connect_unix(path)
        self.reader = self.sock.makefile("r", encoding="utf-8")
        self.events = queue.Queue()
        self.lock = threading.Lock()
        json.loads(self.reader.readline())  # the greeting
        self.send("qmp_capabilities")
        threading.Thread(target=self._read, daemon=True).start()

    def send(self, command, **arguments):
        message = {"execute": command}
        if arguments:
            message["arguments"] = arguments
        with self.lock:
            self.sock.sendall((json.dumps(message) + "\n").encode())

    def _read(self):
        for line in self.reader:
            arrived = time.time()
            try:
                message = json.loads(line)
            except ValueError:
                continue
            if "event" in message:
                self.events.put((message["event"], arrived))


def connect_unix(path, timeout=30):
    deadline = time.monotonic() + timeout
    while True:
        try:
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            sock.connect(path)
            return sock
        except OSError:
            sock.close()
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


class Sleeps:
    """The guest's suspend requests and what became of each: when it slept and woke (host time),
    and whether it woke by itself or was woken from here."""

    def __init__(self, monitor):
        self.monitor = monitor
        self.current = None
        self.done = threading.Condition()
        threading.Thread(target=self._watch, daemon=True).start()

    def request(self, message, offset):
        with self.done:
            self.current = {"id": message["id"], "offset": offset, "expect": message.get("expect"),
                            "wake_at": message.get("wake_at"), "suspended": None, "woke": None, "by": None,
                            "timer": None}

    def _wake(self, sleep, by):
        with self.done:
            if sleep["woke"] is None and sleep["by"] is None:
                sleep["by"] = by
                self.monitor.send("system_wakeup")

    def _watch(self):
        while True:
            event, arrived = self.monitor.events.get()
            with self.done:
                sleep = self.current
                if sleep is None:
                    continue
                if event == "SUSPEND" and sleep["suspended"] is None:
                    sleep["suspended"] = arrived
                    # Host times: when the guest is woken from here, or when an alarm that did not
                    # wake it is given up on.
                    if sleep["wake_at"] is not None:
                        at, by = sleep["wake_at"] - sleep["offset"], "host"
                    elif sleep["expect"] is not None:
                        at, by = sleep["expect"] - sleep["offset"] + SELF_WAKE_GRACE, "watchdog"
                    else:
                        at, by = arrived + LONGEST_SLEEP, "watchdog"
                    sleep["timer"] = threading.Timer(max(0.0, at - time.time()), self._wake, (sleep, by))
                    sleep["timer"].start()
                elif event == "WAKEUP" and sleep["suspended"] is not None and sleep["woke"] is None:
                    sleep["woke"] = arrived
                    if sleep["by"] is None:
                        sleep["by"] = "self"
                    if sleep["timer"]:
                        sleep["timer"].cancel()
                    self.done.notify_all()

    def result(self, timeout=LONGEST_SLEEP + 120):
        deadline = time.monotonic() + timeout
        with self.done:
            while True:
                sleep = self.current
                if sleep is None:
                    return {"error": "no suspend was asked for"}
                if sleep["woke"] is not None:
                    break
                left = deadline - time.monotonic()
                if left <= 0:
                    return {"error": "the guest did not suspend" if sleep["suspended"] is None
                            else "the guest did not wake"}
                self.done.wait(min(left, 1.0))
        answer = {"by": sleep["by"], "slept": sleep["woke"] - sleep["suspended"],
                  "suspended_host": sleep["suspended"], "woke_host": sleep["woke"]}
        if sleep["expect"] is not None:
            answer["wake_error_ms"] = round((sleep["woke"] - (sleep["expect"] - sleep["offset"])) * 1000)
        return answer


def qemu_command(image, run, inputs, results, cases):
    return [
        "qemu-system-x86_64", "-M", "pc", "-accel", "tcg", "-cpu", "max",
        # One processor: the resume takes 0.1 s with one, seconds with more under emulation.
        "-smp", "1", "-m", "2048",
        # S3 on the i440fx's power management; the CMOS clock at UTC, running with the host's.
        "-global", "PIIX4_PM.disable_s3=0", "-rtc", "base=utc",
        "-kernel", os.path.join(image, "vmlinuz"), "-initrd", os.path.join(image, "initrd.img"),
        "-append", "root=/dev/vda rw console=ttyS0 no_console_suspend mem_sleep_default=deep "
                   f"tavrin.cases={','.join(cases)}",
        "-drive", f"file={os.path.join(run, 'root.qcow2')},if=virtio,format=qcow2",
        "-drive", f"file={inputs},if=virtio,format=raw,readonly=on",
        "-drive", f"file={results},if=virtio,format=raw",
        "-display", "none", "-vga", "std", "-nic", "none", "-no-reboot",
        "-serial", f"file:{os.path.join(run, 'console.log')}",
        # The test's own line: a console on the first port would swallow what others write.
        "-chardev", f"socket,id=test,path={os.path.join(run, 'test.sock')},server=on,wait=off",
        "-serial", "chardev:test",
        "-qmp", f"unix:{os.path.join(run, 'qmp.sock')},server=on,wait=off",
    ]


def main():
    # Stopped from outside: the guest's QEMU goes too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    image, inputs, out = sys.argv[1:4]
    cases = sys.argv[4:]
    global log
    tag = ",".join(cases) or "all"

    def log(text):
        print(f"[host {time.strftime('%H:%M:%S')} {tag}] {text}", flush=True)
    run = tempfile.mkdtemp(prefix="tavrin-suspend-")
    qemu = None
    try:
        # Each run writes on a copy-on-write layer of its own; the cached image stays as built.
        subprocess.run(["qemu-img", "create", "-q", "-f", "qcow2", "-F", "raw", "-b",
                        os.path.join(image, "root.ext4"), os.path.join(run, "root.qcow2")], check=True)
        results = os.path.join(run, "results.img")
        with open(results, "wb") as f:
            f.truncate(256 << 20)
        started = time.time()
        qemu = subprocess.Popen(qemu_command(image, run, inputs, results, cases), stdin=subprocess.DEVNULL,
                                stdout=open(os.path.join(run, "qemu.log"), "wb"), stderr=subprocess.STDOUT)
        monitor = Monitor(os.path.join(run, "qmp.sock"))
        sleeps = Sleeps(monitor)
        line = connect_unix(os.path.join(run, "test.sock"))
        reader = line.makefile("r", encoding="utf-8", errors="replace")
        status = None
        line.settimeout(WHOLE_RUN)
        for text in reader:
            now = time.time()
            try:
                message = json.loads(text)
            except ValueError:
                continue  # noise on the line as the port is set up
            offset = message.get("t", now) - now
            kind = message.get("kind")
            if kind == "hello":
                log(f"guest up {now - started:.1f} s after QEMU started")
                reply = {"kind": "hello", "booted_s": round(now - started, 1)}
            elif kind == "log":
                print(f"{message['text']}", flush=True)
                continue
            elif kind == "suspend":
                sleeps.request(message, offset)
                reply = {"kind": "ok", "id": message["id"]}
            elif kind == "woke?":
                reply = {"kind": "woke", "id": message["id"], **sleeps.result()}
            elif kind == "sync":
                reply = {"kind": "sync", "id": message["id"], "offset": offset}
            elif kind == "done":
                status = message.get("status")
                break
            else:
                continue
            line.sendall((json.dumps(reply) + "\n").encode())
        if status is None:
            log("the guest's runner stopped talking")
        try:
            qemu.wait(120)
        except subprocess.TimeoutExpired:
            log("the guest did not power off")
        # The results: a tar archive the guest wrote onto the raw disk.
        os.makedirs(out, exist_ok=True)
        subprocess.run(["tar", "-xmf", results, "-C", out], check=False)
        shutil.copy(os.path.join(run, "console.log"), os.path.join(out, "console.log"))
        log(f"whole run {time.time() - started:.0f} s; results in {out}")
        return 0 if status == 0 else 1
    finally:
        if qemu and qemu.poll() is None:
            qemu.send_signal(signal.SIGTERM)
            try:
                qemu.wait(10)
            except subprocess.TimeoutExpired:
                qemu.kill()
        shutil.rmtree(run, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
