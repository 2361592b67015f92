"""Contenders measured at the same time, each with its own X server, so that every round's figures
were taken under the same state of the machine.

On a virtual machine the CPU one wake-up costs moves from minute to minute (the host's other guests,
its frequency, its caches); runs one after another then compare different machines. Here one bench
process per contender runs the same rounds; a barrier in a shared folder lines up the steady-state
windows, and the start-ups are staggered so that they do not compete with each other.
"""

import json
import os
import statistics
import subprocess
import sys
import time

# Seconds between one contender's start and the next one's, so that start-ups do not overlap.
STAGGER = 6.0
# The peer every ratio is taken against.
PEER = "chromium"


class Barrier:
    """A rendezvous of `count` processes in a shared folder: each arrives at a named point by
    leaving a file there, and waits until all have. Whoever gives up waiting goes on and says so."""

    def __init__(self, folder, count, index, label):
        self.folder, self.count, self.index, self.label = folder, count, index, label

    @classmethod
    def from_option(cls, value, label):
        folder, count, index = value.rsplit(":", 2)
        return cls(folder, int(count), int(index), label)

    def arrive(self, point):
        with open(os.path.join(self.folder, f"{point}.{self.label}"), "w"):
            pass

    def arrived(self, point):
        prefix = point + "."
        return sum(1 for name in os.listdir(self.folder) if name.startswith(prefix))

    def wait(self, point, timeout, pump):
        """Arrives at `point` and calls pump(seconds) until all have arrived or `timeout` passes.
        True when all arrived."""
        self.arrive(point)
        deadline = time.monotonic() + timeout
        while self.arrived(point) < self.count:
            if time.monotonic() >= deadline:
                return False
            pump(0.2)
        return True


def child_command(script, args, label, sync, out):
    """The bench's command line for one contender of a side-by-side run."""
    cmd = [sys.executable, script, args.tavrin, "--only", label, "--sync", sync, "--out", out,
           "--seconds", str(args.seconds), "--warmup", str(args.warmup), "--rounds", str(args.rounds),
           "--modes", args.modes]
    for item in args.also:
        cmd += ["--also", item]
    for item in args.env:
        cmd += ["--env", item]
    if args.no_probe:
        cmd.append("--no-probe")
    if args.keep:
        cmd.append("--keep")
    return cmd


def run_children(script, args, labels, workdir):
    """Runs one bench per label at once; returns their runs, each contender's as its bench wrote it."""
    sync = os.path.join(workdir, "sync")
    os.makedirs(sync)
    procs = []
    for index, label in enumerate(labels):
        out = os.path.join(args.out, "together", label)
        os.makedirs(out, exist_ok=True)
        # A bench that dies before it writes must not leave an earlier run's figures to be read as its own.
        if os.path.exists(os.path.join(out, "results.json")):
            os.remove(os.path.join(out, "results.json"))
        cmd = child_command(script, args, label, f"{sync}:{len(labels)}:{index}", out)
        procs.append((label, out, subprocess.Popen(cmd)))
    runs, failed = [], []
    for label, out, proc in procs:
        status = proc.wait()
        try:
            with open(os.path.join(out, "results.json")) as f:
                runs += json.load(f)["runs"]
        except (OSError, ValueError, KeyError):
            status = None
        # 1: some runs failed, and say so in their results; anything else lost the bench.
        if status not in (0, 1):
            failed.append(label)
    return runs, failed


def ratios(runs, key, peer=PEER):
    """Per contender and mode, the ratio of `key` to the peer's in the same round:
    {(label, mode): [ratio per round, in round order]}. Rounds where either failed are left out."""
    by_round = {}
    for r in runs:
        if r.get(key) is not None:
            by_round[(r["contender"], r["mode"], r["round"])] = r[key]
    out = {}
    for (label, mode, round_no), value in sorted(by_round.items(), key=lambda kv: kv[0][2]):
        if label == peer:
            continue
        theirs = by_round.get((peer, mode, round_no))
        if theirs:
            out.setdefault((label, mode), []).append(value / theirs)
    return out


def render_ratios(runs, peer=PEER):
    """Markdown lines: each contender's CPU against the peer's, round by round."""
    tree, total = ratios(runs, "cpu_tree", peer), ratios(runs, "cpu_total", peer)
    if not tree:
        return []
    lines = [
        f"Side by side: each round's CPU against {peer}'s in the same round (both measured over the same "
        "seconds, each on its own X server); the median of the rounds, then every round.",
        "",
        f"| contender | mode | CPU tree / {peer} | CPU total / {peer} | tree, round by round |",
        "|---|---|---|---|---|",
    ]
    for (label, mode), values in tree.items():
        tot = total.get((label, mode))
        lines.append(f"| {label} | {mode} | {statistics.median(values):.2f} | "
                     f"{f'{statistics.median(tot):.2f}' if tot else '–'} | "
                     + ", ".join(f"{v:.2f}" for v in values) + " |")
    return lines + [""]
