"""The bench's report: medians with their ranges, the per-thread breakdown, and the Markdown of
RESULTS.md."""

import statistics


def cell(runs, key, digits=1):
    values = [r[key] for r in runs if r.get(key) is not None]
    if not values:
        return "–"
    fmt = f"{{:.{digits}f}}"
    med = fmt.format(statistics.median(values))
    if len(values) == 1:
        return med
    return f"{med} ({fmt.format(min(values))}–{fmt.format(max(values))})"


def lag_cell(runs, p50, p99):
    a, b = cell(runs, p50, 0), cell(runs, p99, 0)
    return "–" if a == "–" else f"{a} / {b}"


def describe_breakdown(breakdown, limit=8):
    """A few indented lines: each process, then its costliest threads."""
    lines = []
    for p in breakdown["processes"]:
        lines.append(f"    {p['process']} (x{p['count']}): {p['cpu']:.2f}%, {p['wakeups']:.1f}/s")
    shown = [t for t in breakdown["threads"] if t["wakeups"] >= 0.5 or t["cpu"] >= 0.02][:limit]
    for t in shown:
        lines.append(f"      {t['process']} / {t['thread']}: {t['cpu']:.2f}%, {t['wakeups']:.1f}/s")
    return "\n".join(lines)


def breakdown_rows(runs, part, key_fields, min_wakeups=0.5, min_cpu=0.02):
    """Median over runs of each thread's (or process's) figures; absent in a run counts as 0."""
    table = {}
    for i, r in enumerate(runs):
        for row in (r.get("breakdown") or {}).get(part, []):
            key = tuple(row[k] for k in key_fields)
            table.setdefault(key, {})[i] = row
    out = []
    for key, by_run in table.items():
        wake = statistics.median(by_run[i]["wakeups"] if i in by_run else 0.0 for i in range(len(runs)))
        cpu = statistics.median(by_run[i]["cpu"] if i in by_run else 0.0 for i in range(len(runs)))
        if wake >= min_wakeups or cpu >= min_cpu:
            out.append((key, wake, cpu))
    return sorted(out, key=lambda x: -(x[2] + x[1] / 10.0))


def render_breakdown(groups):
    lines = [
        "Where it goes: per process, then per thread (threads of one name in one process summed), "
        "median over the rounds; rows under 0.5 wake-ups/s and 0.02 % left out.",
        "",
        "| contender | mode | process | thread | wake-ups/s | CPU % |",
        "|---|---|---|---|---|---|",
    ]
    for label, mode, runs, _ in groups:
        if not runs or not any(r.get("breakdown") for r in runs):
            continue
        for (process,), wake, cpu in breakdown_rows(runs, "processes", ("process",)):
            lines.append(f"| {label} | {mode} | {process} | (all) | {wake:.1f} | {cpu:.2f} |")
        for (process, thread), wake, cpu in breakdown_rows(runs, "threads", ("process", "thread")):
            lines.append(f"| {label} | {mode} | {process} | {thread} | {wake:.1f} | {cpu:.2f} |")
    return lines


def render(results, info, args, contenders, modes, screen, window):
    groups = []
    for c in contenders:
        for m in modes:
            runs = [r for r in results if r["contender"] == c.label and r["mode"] == m and "cpu_tree" in r]
            failed = sum(1 for r in results if r["contender"] == c.label and r["mode"] == m and "error" in r)
            groups.append((c.label, m, runs, failed))
    lines = [
        "## Cost while it runs",
        "",
        f"Measured {info['date']} on {info['cpu']} ({info['cores']} cores, {info['memory_gb']} GB), "
        f"Debian {info['debian']}, kernel {info['kernel']}; WebKitGTK {info['webkitgtk']}, "
        f"wxWidgets {info['wxwidgets']}, Chromium {info['chromium']}. Xvfb {screen[0]} × {screen[1]} with openbox "
        "(software rendering). Each figure is the median of "
        f"{args.rounds} {'side-by-side' if args.together else 'interleaved'} rounds, min–max in brackets; "
        f"steady state is {args.seconds:.0f} s, "
        f"starting {args.warmup:.0f} s after the first face. Windowed is {window[0]} × {window[1]}.",
        "",
        "| contender | mode | CPU % tree | CPU % X server | CPU % total | wake-ups/s | repainted Mpx/s "
        "| tick lag on screen p50 / p99 ms | tick lag in page p50 / p99 ms |",
        "|---|---|---|---|---|---|---|---|---|",
    ]
    for label, mode, runs, failed in groups:
        if not runs:
            lines.append(f"| {label} | {mode} | failed ({failed} runs) | | | | | | |")
            continue
        lines.append(
            f"| {label} | {mode} | {cell(runs, 'cpu_tree', 2)} | {cell(runs, 'cpu_x', 2)} | "
            f"{cell(runs, 'cpu_total', 2)} | {cell(runs, 'wakeups', 0)} | {cell(runs, 'mpx', 3)} | "
            f"{lag_cell(runs, 'screen_lag_p50', 'screen_lag_p99')} | {lag_cell(runs, 'page_lag_p50', 'page_lag_p99')} |")
    lines += [
        "",
        "| contender | mode | exec to window mapped ms | exec to first content ms | exec to first face ms "
        "| PSS steady MB | PSS peak MB | processes |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for label, mode, runs, failed in groups:
        if runs:
            lines.append(
                f"| {label} | {mode} | {cell(runs, 'mapped_ms', 0)} | {cell(runs, 'content_ms', 0)} | "
                f"{cell(runs, 'face_ms', 0)} | "
                f"{cell(runs, 'pss_steady', 0)} | {cell(runs, 'pss_peak', 0)} | {cell(runs, 'processes', 0)} |")
    lines += [
        "",
        "CPU is % of one core: the contender's whole process tree (a cgroup holds the program and every "
        "process the engine or browser starts) and the X server, over the steady state. Wake-ups are "
        "voluntary context switches of all the tree's threads. Repainted area is the sum of the rectangles "
        "drawn into the window (X DAMAGE). Tick lag on screen is the time from each true second boundary to "
        "the first rectangle drawn in that second; in page, what the page itself measures "
        "(`window.tavrinStats.lags`, sent once after the run by a bench-only script). PSS sums "
        "/proc/PID/smaps_rollup over the tree. First content: the first window content that is not one flat "
        "colour; first face: the first drawing after the page marks its first face "
        "(`performance.mark('tavrin-first-face')`), or the first content where there is no page.",
        "",
    ]
    lines += render_breakdown(groups)
    lines += [
        "",
        "Reproduce: `make bench` (or `bench/run.sh build/tavrin`; `BENCH_SECONDS`, `BENCH_ROUNDS`, "
        "`BENCH_ONLY`, `BENCH_MODES` change the defaults).",
        "",
    ]
    return "\n".join(lines)
