#!/usr/bin/env python3
"""What the allocator holds, chunk by chunk, without stopping the process: reads glibc's heaps of a
running process through /proc/PID/mem (the main arena's [heap] and every other arena's 64 MiB
heaps), walks their chunks and counts the ones in use by size and by what their first word points
at (a C++ object's first word is its class's table of virtual functions, in the library that
defines the class). Two snapshots of one process, compared with --diff, show which sizes and which
libraries' objects grew.

The walk reads memory the process keeps changing; a chunk torn by a write under way ends that heap's
walk early, which the output says. Chunks freed into glibc's per-thread caches and fast bins count as
in use (glibc itself marks them so); the others are counted free.

  heap_chunks.py snap PID OUT.json
  heap_chunks.py diff A.json B.json [--top N]
  heap_chunks.py peek PID SIZE [--count N]   (the first bytes of in-use chunks of one size)
"""

import argparse
import json
import os
import re
import struct
import sys
import time

ARENA = 64 << 20
MAPLINE = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) (\S{4}) \S+ \S+ (\d+)\s*(.*)$")


def read_maps(pid):
    maps = []
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            m = MAPLINE.match(line)
            if m:
                maps.append((int(m.group(1), 16), int(m.group(2), 16), m.group(3), m.group(5).strip()))
    return maps


def heaps(maps):
    """(kind, start, end) of every heap of glibc: [heap], and each rw-p anonymous mapping on a
    64 MiB boundary with the rest of its 64 MiB reserved after it."""
    out = []
    for i, (start, end, perm, name) in enumerate(maps):
        if name == "[heap]":
            out.append(("main", start, end))
        elif not name and perm.startswith("rw") and start % ARENA == 0:
            nxt = maps[i + 1] if i + 1 < len(maps) else None
            if (nxt and nxt[2].startswith("---") and nxt[0] == end and nxt[1] - start == ARENA) or end - start == ARENA:
                out.append(("arena", start, end))
    return out


def owner(maps, addr):
    """The library a pointer points into, by its file name; None outside every file mapping."""
    lo, hi = 0, len(maps) - 1
    while lo <= hi:
        mid = (lo + hi) // 2
        s, e, _, name = maps[mid]
        if addr < s:
            hi = mid - 1
        elif addr >= e:
            lo = mid + 1
        else:
            return os.path.basename(name) if name.startswith("/") else None
    return None


PAGE = 4096


def resident_pages(pid, start, end):
    """1 for each page of [start, end) in RAM (or swapped), from /proc/PID/pagemap."""
    n = (end - start) // PAGE
    try:
        with open(f"/proc/{pid}/pagemap", "rb", buffering=0) as f:
            f.seek(start // PAGE * 8)
            data = f.read(n * 8)
    except OSError:
        return [0] * n
    return [1 if (w >> 62) & 3 else 0 for w in struct.unpack(f"<{len(data) // 8}Q", data)]


def walk(mem, base, first, end):
    """Chunks from offset `first` of the bytes `mem` (mapped at `base`) up to `end`: yields
    (offset, size, in_use); in_use is known from the next chunk's header."""
    off = first
    prev = None
    limit = end - base
    while off + 16 <= limit:
        size_field = struct.unpack_from("<Q", mem, off + 8)[0]
        size = size_field & ~7
        if size < 32 or size % 16 or off + size > limit:
            return off, prev
        if prev is not None:
            yield prev[0], prev[1], bool(size_field & 1)
        prev = (off, size)
        off += size
    return off, prev


def walk_heap(mem, base, end, first):
    chunks = []
    gen = walk(mem, base, first, end)
    try:
        while True:
            chunks.append(next(gen))
    except StopIteration as stop:
        stopped, last = stop.value if stop.value else (first, None)
    # The last chunk walked is the heap's top (free space kept at the end) when it reaches the end.
    complete = last is not None and last[0] + last[1] == end - base
    return chunks, complete, (last[1] if complete else 0), stopped


def find_first(mem, base, end):
    """Where a non-main arena's chunks begin: after its heap header (and, in the arena's first
    heap, its malloc_state): the first offset from which the walk reaches the heap's end."""
    for first in range(32, 4096, 16):
        chunks, complete, _, _ = walk_heap(mem, base, end, first)
        if complete and len(chunks) > 8:
            return first
    return None


def snap(pid):
    maps = read_maps(pid)
    libs = [m for m in maps if m[3].startswith("/")]
    bases = {}
    for start, _, _, name in libs:
        bases.setdefault(os.path.basename(name), start)
    out = {"pid": pid, "heaps": []}
    with open(f"/proc/{pid}/mem", "rb", buffering=0) as f:
        for kind, start, end in heaps(maps):
            # Residency first: reading a page the process gave back maps the zero page in, which
            # pagemap would then show as present.
            resident = resident_pages(pid, start, end)
            # A heap that a thread is changing as it is read may not walk whole: read it again.
            for _ in range(20):
                f.seek(start)
                mem = f.read(end - start)
                if kind == "arena":
                    # The heap's header says how much of it is in use (a shrunk heap stays mapped rw).
                    size = struct.unpack_from("<Q", mem, 16)[0]
                    if 0 < size < end - start:
                        end = start + size
                        mem = mem[:size]
                first = 0 if kind == "main" else find_first(mem, start, end)
                if first is None:
                    continue
                chunks, complete, top, stopped = walk_heap(mem, start, end, first)
                if complete:
                    break
                time.sleep(0.01)
            if first is None:
                out["heaps"].append({"kind": kind, "start": f"{start:x}", "walked": False})
                continue
            resident = resident[:(end - start) // PAGE]
            by_size, by_lib, by_class = {}, {}, {}
            used = free = 0
            trimmable = 0  # resident pages wholly inside free chunks: what a trim can give back
            for off, size, in_use in chunks:
                if not in_use:
                    free += size
                    # The chunk's own header and glibc's list pointers sit in its first 48 bytes.
                    lo, hi = (off + 48 + PAGE - 1) // PAGE, (off + size) // PAGE
                    trimmable += sum(resident[lo:hi])
                    continue
                used += size
                c = by_size.setdefault(str(size), [0, 0])
                c[0] += 1
                c[1] += size
                word = struct.unpack_from("<Q", mem, off + 16)[0] if off + 24 <= len(mem) else 0
                lib = owner(libs, word) or "-"
                c = by_lib.setdefault(lib, [0, 0])
                c[0] += 1
                c[1] += size
                if lib != "-":
                    # One class's objects share their first word: the library and the offset in it.
                    c = by_class.setdefault(f"{lib}+{word - bases[lib]:#x}/{size}", [0, 0])
                    c[0] += 1
                    c[1] += size
            out["heaps"].append({"kind": kind, "start": f"{start:x}", "bytes": end - start, "walked": complete,
                                 "stopped_at": stopped, "used": used, "free": free, "top": top,
                                 "resident": sum(resident) * PAGE, "trimmable": trimmable * PAGE,
                                 "chunks": len(chunks), "by_size": by_size, "by_lib": by_lib,
                                 "by_class": by_class})
    return out


def peek(pid, want, count):
    """The start of `count` in-use chunks of `want` bytes, spread over the heaps, as hex and text;
    words that point into a library are named."""
    maps = read_maps(pid)
    libs = [m for m in maps if m[3].startswith("/")]
    found = []
    with open(f"/proc/{pid}/mem", "rb", buffering=0) as f:
        for kind, start, end in heaps(maps):
            f.seek(start)
            mem = f.read(end - start)
            first = 0 if kind == "main" else find_first(mem, start, end)
            if first is None:
                continue
            chunks, _, _, _ = walk_heap(mem, start, end, first)
            hits = [(off, size) for off, size, used in chunks if used and size == want]
            step = max(1, len(hits) // max(1, count))
            for off, size in hits[::step][:count]:
                found.append((kind, start + off, mem[off + 16:off + 16 + min(size - 16, 96)]))
    for kind, addr, data in found[:count]:
        words = [struct.unpack_from("<Q", data, i)[0] for i in range(0, len(data) - 7, 8)]
        named = " ".join(owner(libs, w) or f"{w:x}" for w in words[:6])
        text = "".join(chr(b) if 32 <= b < 127 else "." for b in data)
        print(f"{kind} {addr:x}: {named}\n    {text}")


def total(snapshot, key):
    acc = {}
    for h in snapshot["heaps"]:
        for k, (n, b) in h.get(key, {}).items():
            a = acc.setdefault(k, [0, 0])
            a[0] += n
            a[1] += b
    return acc


def diff(a, b, top):
    for name, s in (("A", a), ("B", b)):
        print(f"{name}: pid {s['pid']}, {len(s['heaps'])} heaps")
        for h in s["heaps"]:
            if not h.get("chunks"):
                print(f"  {h['kind']:5s} {h['start']}: not walked")
                continue
            print(f"  {h['kind']:5s} {h['start']}: {h['bytes'] / 2**20:6.1f} MiB mapped, in use {h['used'] / 2**20:6.2f}, "
                  f"free {h['free'] / 2**20:5.2f}, top {h['top'] / 2**20:5.2f}, resident {h.get('resident', 0) / 2**20:5.2f} "
                  f"of which in free chunks {h.get('trimmable', 0) / 2**20:5.2f}, {h['chunks']} chunks"
                  + ("" if h["walked"] else f" (walk stopped at +{h['stopped_at']:#x})"))
    ha = {h["start"]: h for h in a["heaps"] if h.get("chunks")}
    print("per heap, in use A -> B (MiB):")
    for h in b["heaps"]:
        if h.get("chunks"):
            old = ha.get(h["start"], {}).get("used", 0)
            print(f"  {h['kind']:5s} {h['start']}: {old / 2**20:6.2f} -> {h['used'] / 2**20:6.2f}  {(h['used'] - old) / 2**20:+6.2f}")
    for key, label in (("by_lib", "first word points into"), ("by_class", "library+offset/size of the first word"),
                       ("by_size", "chunk size (bytes)")):
        ta, tb = total(a, key), total(b, key)
        rows = sorted(((tb.get(k, [0, 0])[1] - ta.get(k, [0, 0])[1], k) for k in set(ta) | set(tb)), reverse=True)
        print(f"grew most, by {label}: count A -> B, KiB A -> B")
        for d, k in rows[:top]:
            na, ba = ta.get(k, [0, 0])
            nb, bb = tb.get(k, [0, 0])
            print(f"  {k:32s} {na:7d} -> {nb:7d}   {ba / 1024:8.0f} -> {bb / 1024:8.0f}  {d / 1024:+8.0f}")


def main(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    s = sub.add_parser("snap")
    s.add_argument("pid", type=int)
    s.add_argument("out")
    d = sub.add_parser("diff")
    d.add_argument("a")
    d.add_argument("b")
    d.add_argument("--top", type=int, default=15)
    k = sub.add_parser("peek")
    k.add_argument("pid", type=int)
    k.add_argument("size", type=int)
    k.add_argument("--count", type=int, default=12)
    args = p.parse_args(argv)
    if args.cmd == "peek":
        peek(args.pid, args.size, args.count)
    elif args.cmd == "snap":
        with open(args.out, "w") as f:
            json.dump(snap(args.pid), f)
    else:
        diff(json.load(open(args.a)), json.load(open(args.b)), args.top)


if __name__ == "__main__":
    main(sys.argv[1:])
