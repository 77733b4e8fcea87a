"""REPORT.md and transfer.png from the collected figures."""
import os
import statistics
import subprocess

from harness.own_call import block_limit

GOAL_OF_LIMIT = 0.97
GOAL_IDLE_SHARE = 0.002
GOAL_RSS_KB = 8 * 1024
GOAL_TICK_US = 1000


def spread(values, fmt="{:.0f}"):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    med = statistics.median(values)
    if len(values) == 1:
        return fmt.format(med) + " (1 run)"
    return f"{fmt.format(med)} ({fmt.format(min(values))}-{fmt.format(max(values))})"


def pct(values):
    return spread([v * 100 for v in values], "{:.1f}%")


def select(runs, kind, **match):
    return [r for r in runs if r["kind"] == kind and all(r.get(k) == v for k, v in match.items())]


def median_of(runs, field):
    values = [r[field] for r in runs if r.get(field) is not None]
    return statistics.median(values) if values else None


def verdict(ok):
    return "met" if ok else "**missed**"


def transfer_section(runs, lines, before=None):
    own = [r for r in runs if r["kind"] == "own"]
    keys = sorted({(r["rate_bps"], r["rtt_ms"]) for r in own})
    lines += ["## Transfer efficiency", "",
              "One call, A's brenko-terminal to B's, a file of random bytes. Transfer = first data frame "
              "written by A to FRAME_OK reaching A (B's write of it, plus one-way latency and two byte times). "
              "Limit = 246 bytes per (10 ms + 256-byte frame + 2-byte ack + round trip). "
              "Whole call = the dial command to the line's hang-up (modemsim's transcript).", "",
              "| bit/s | RTT ms | file bytes | runs | data bytes/s | of line rate | limit bytes/s | of limit "
              "| whole call s | outside transfer s |" + (" of limit before |" if before else ""),
              "|---|---|---|---|---|---|---|---|---|---|" + ("---|" if before else "")]
    for rate, rtt in keys:
        rs = select(runs, "own", rate_bps=rate, rtt_ms=rtt)
        lines.append(f"| {rate} | {rtt} | {rs[0]['size']} | {len(rs)} | {spread([r['bytes_per_s'] for r in rs])} "
                     f"| {pct([r['of_line'] for r in rs])} | {block_limit(rate // 10, rtt / 1000):.0f} "
                     f"| {pct([r['of_limit'] for r in rs])} | {spread([r['whole_call_s'] for r in rs], '{:.1f}')} "
                     f"| {spread([r['outside_s'] for r in rs], '{:.1f}')} |"
                     + (f" {pct([r['of_limit'] for r in select(before, 'own', rate_bps=rate, rtt_ms=rtt)])} |"
                        if before else ""))
    if own:
        lines += ["", "Outside the transfer (medians over all runs of the table): "
                  f"dial to CONNECT {median_of(own, 'dial_to_connect_s'):.1f} s, "
                  f"CONNECT to the first data frame {median_of(own, 'connect_to_data_s'):.1f} s "
                  "(the call thread's 2 s pause after CONNECT, identification, file header), "
                  f"FRAME_OK to hang-up {median_of(own, 'ok_to_hangup_s'):.1f} s "
                  "(no-more-files frame, escape guard times and ATH).", ""]
    return keys


def peers_section(runs, keys, lines):
    lines += ["## Other protocols on the same line", "",
              "Same modemsim settings; files of random bytes, their sizes in the last column (ours, theirs) when "
              "the runs differ. ZMODEM: `sz -b -w W` / `rz -b -y` (lrzsz; W about 8 s of the line, at least 1024); C-Kermit: `fast` "
              "(sliding windows, long packets), carrier watch off. Their time runs from CONNECT to the "
              "later exit of the two programs, so it includes their session set-up and close; ours is the "
              "transfer phase only.", "",
              "| bit/s | RTT ms | ours bytes/s | ZMODEM bytes/s | Kermit bytes/s | ours of line | ZMODEM of line "
              "| Kermit of line | file bytes |", "|---|---|---|---|---|---|---|---|---|"]
    for rate, rtt in keys:
        row = [select(runs, k, rate_bps=rate, rtt_ms=rtt) for k in ("own", "zmodem", "kermit")]
        ours = sorted({r["size"] for r in row[0]})
        theirs = sorted({r["size"] for rs in row[1:] for r in rs})
        sizes = ", ".join(map(str, ours)) + ("" if ours == theirs else " / " + ", ".join(map(str, theirs)))
        lines.append(f"| {rate} | {rtt} | " + " | ".join(spread([r["bytes_per_s"] for r in rs]) for rs in row)
                     + " | " + " | ".join(pct([r["of_line"] for r in rs]) for rs in row) + f" | {sizes} |")
    lines.append("")


def resident_section(runs, lines):
    lines += ["## Resident cost", "",
              "Idle: brenko-terminal in auto-answer on a modemsim line, one station with an empty outbox "
              "inside its window (every tick scans it); processor time of all its threads "
              "(/proc/PID/task/*/schedstat) over the measured span; user and system from /proc/PID/stat.", "",
              "| checkInterval | runs | span s | processor time ms | share of one core | user s | system s "
              "| peak RSS KB |", "|---|---|---|---|---|---|---|---|"]
    for interval in (1, 0):
        rs = select(runs, "idle", check_interval=interval)
        if rs:
            lines.append(f"| {interval} | {len(rs)} | {spread([r['seconds'] for r in rs])} "
                         f"| {spread([r['cpu_s'] * 1000 for r in rs], '{:.1f}')} "
                         f"| {spread([r['core_share'] * 100 for r in rs], '{:.3f}%')} "
                         f"| {spread([r['user_s'] for r in rs], '{:.2f}')} | {spread([r['sys_s'] for r in rs], '{:.2f}')} "
                         f"| {spread([r['rss_kb'] for r in rs])} |")
    own = [r for r in runs if r["kind"] in ("own", "scaling") and r["size"] >= 1 << 20]
    if not own:
        own = [r for r in runs if r["kind"] == "own"]
    if own:
        lines += ["", f"During transfers ({len(own)} calls of {sorted({r['size'] for r in own})} bytes; "
                  "user + system from /proc/PID/stat between the call's \"Прередача файлов...\" and "
                  "\"Файл передан успешно\"; the programs run under strace tracing write() only):", "",
                  "| side | processor s per call | share of one core | peak RSS KB |", "|---|---|---|---|",
                  f"| sender A | {spread([r['tx_cpu_s'] for r in own], '{:.2f}')} "
                  f"| {spread([r['tx_cpu_s'] / r['cpu_span_s'] * 100 for r in own], '{:.2f}%')} "
                  f"| {spread([r['tx_rss_kb'] for r in own])} |",
                  f"| receiver B | {spread([r['rx_cpu_s'] for r in own], '{:.2f}')} "
                  f"| {spread([r['rx_cpu_s'] / r['cpu_span_s'] * 100 for r in own], '{:.2f}%')} "
                  f"| {spread([r['rx_rss_kb'] for r in own])} |"]
    lines.append("")


def scan_section(scans, lines, before=None):
    lines += ["## Scan cost", "",
              "bench/scan_bench (links the core; its stations' directories on the same disk as the work tree). "
              "A tick with nothing to send is OnCheckTimer itself; a tick that finds a file is the same outbox "
              "scan and inbox check without starting the call thread. \"first\" is the tick after start "
              "(every directory listed and watched), \"empty\" the ticks after it with no time passing "
              "between them, \"first_minute\" and \"steady\" ticks a second apart (checkInterval 1, the clock set "
              "forward): each relists its share of the remembered directories, all of them once a minute, in the "
              "first minute those the first tick listed, after it each a minute after its last listing (the "
              "steady state: three minutes of ticks). Each figure: the median over the "
              "program's runs of its per-tick median, with the smallest min and largest max.", "",
              "| case | runs | median us | min us | max us |" + (" median us before |" if before else ""),
              "|---|---|---|---|---|" + ("---|" if before else "")]
    names = list(scans[0]) if scans else []
    for name in names:
        meds = [s[name]["median_us"] for s in scans if name in s]
        lines.append(f"| {name} | {len(meds)} | {statistics.median(meds):.1f} "
                     f"| {min(s[name]['min_us'] for s in scans):.1f} | {max(s[name]['max_us'] for s in scans):.1f} |"
                     + (f" {statistics.median(s[name]['median_us'] for s in before if name in s):.1f} |"
                        if before and any(name in s for s in before) else (" - |" if before else "")))
    lines.append("")


def scaling_section(runs, lines):
    rs = [r for r in runs if r["kind"] == "scaling"]
    if not rs:
        return
    lines += ["## Scaling (33600 bit/s, 40 ms round trip)", "",
              "| file bytes | runs | transfer s | s per MB | data bytes/s | of limit | peak RSS KB A / B |",
              "|---|---|---|---|---|---|---|"]
    for size in sorted({r["size"] for r in rs}):
        s = [r for r in rs if r["size"] == size]
        lines.append(f"| {size} | {len(s)} | {spread([r['transfer_s'] for r in s], '{:.1f}')} "
                     f"| {spread([r['transfer_s'] / size * (1 << 20) for r in s], '{:.1f}')} "
                     f"| {spread([r['bytes_per_s'] for r in s])} | {pct([r['of_limit'] for r in s])} "
                     f"| {spread([r['tx_rss_kb'] for r in s])} / {spread([r['rx_rss_kb'] for r in s])} |")
    lines.append("")


def drain_section(runs, lines):
    rs = [r for r in runs if r["kind"] == "drain"]
    if not rs:
        return
    r0 = rs[0]
    lines += [f"## Draining an outbox of {r0['files']} files in one call", "",
              f"{r0['files']} files of {r0['size']} random bytes put into A's outbox at once, "
              f"{r0['rate_bps']} bit/s, {r0['rtt_ms']} ms round trip. Per file = the interval between two "
              "file-header frames leaving A (the file's exchange, its deletion and the forced scan for the next).", "",
              "| runs | calls | files delivered intact | left in outbox | per file s | first tenth s | last tenth s "
              "| peak RSS KB A / B |", "|---|---|---|---|---|---|---|---|",
              f"| {len(rs)} | {spread([r['calls'] for r in rs])} | {spread([r['delivered'] for r in rs])} "
              f"| {spread([r['left_in_outbox'] for r in rs])} | {spread([r['per_file_s'] for r in rs], '{:.3f}')} "
              f"| {spread([r['first_tenth_s'] for r in rs], '{:.3f}')} | {spread([r['last_tenth_s'] for r in rs], '{:.3f}')} "
              f"| {spread([r['tx_rss_kb'] for r in rs])} / {spread([r['rx_rss_kb'] for r in rs])} |", ""]


def goals_section(results, lines):
    runs, scans = results["runs"], results["scan"]
    own = [r for r in runs if r["kind"] == "own"]
    idle1 = select(runs, "idle", check_interval=1)
    rss = [r["rss_kb"] for r in runs if r["kind"] == "idle"] + \
          [r[k] for r in runs if r["kind"] in ("own", "scaling") for k in ("tx_rss_kb", "rx_rss_kb")]
    worst = min((r["of_limit"] for r in own), default=None)
    lines += ["## Goals", "", "| goal | measured | verdict |", "|---|---|---|"]
    if worst is not None:
        lines.append(f"| transfer at least 97% of the stop-and-wait limit, every rate and latency "
                     f"| worst run {worst * 100:.1f}% | {verdict(worst >= GOAL_OF_LIMIT)} |")
    if idle1:
        share = statistics.median(r["core_share"] for r in idle1)
        lines.append(f"| idle below 0.2% of one core with checkInterval 1 | {share * 100:.3f}% "
                     f"| {verdict(share < GOAL_IDLE_SHARE)} |")
    if rss:
        lines.append(f"| RSS under 8 MB | largest {max(rss) / 1024:.1f} MB | {verdict(max(rss) < GOAL_RSS_KB)} |")
    steady = {}
    for kind in ("empty", "one_file_last", "steady"):
        meds = [s[f"tick_stations_1000_{kind}"]["median_us"] for s in scans if f"tick_stations_1000_{kind}" in s]
        if meds:
            steady[kind] = statistics.median(meds)
    if steady:
        worst = max(steady.values())
        shown = ", ".join(f"{kind.replace('_', ' ')} {us / 1000:.2f} ms" for kind, us in steady.items())
        # The steady state is judged by its slowest tick, not only its median.
        peaks = [s["tick_stations_1000_steady"]["max_us"] for s in scans if "tick_stations_1000_steady" in s]
        if peaks:
            worst = max(worst, max(peaks))
            shown += f", steady at worst {max(peaks) / 1000:.2f} ms"
        firsts = [s["tick_stations_1000_first"]["median_us"] for s in scans if "tick_stations_1000_first" in s]
        if firsts:
            shown += f" (the first tick after start: {statistics.median(firsts) / 1000:.0f} ms)"
        lines.append(f"| under 1 ms per tick with 1,000 stations | {shown} | {verdict(worst < GOAL_TICK_US)} |")
    drains = [(s[n]["median_us"], s[n.replace("first", "last")]["median_us"])
              for s in scans for n in s if n.startswith("drain_") and n.endswith("_first_tenth")]
    if drains:
        first, last = (statistics.median(x) for x in zip(*drains))
        lines.append(f"| forced scan per file does not grow as the outbox drains | first tenth {first:.0f} us, "
                     f"last tenth {last:.0f} us | {verdict(last <= first * 1.1)} |")
    drained = [r for r in runs if r["kind"] == "drain"]
    if drained:
        first = statistics.median(r["first_tenth_s"] for r in drained)
        last = statistics.median(r["last_tenth_s"] for r in drained)
        one_call = all(r["calls"] == 1 and r["left_in_outbox"] == 0 for r in drained)
        lines.append(f"| a {drained[0]['files']}-file outbox drains in one call, per-file time flat | "
                     f"calls {sorted({r['calls'] for r in drained})}, per file {first:.3f} s first tenth, "
                     f"{last:.3f} s last tenth | {verdict(one_call and last <= first * 1.1)} |")
    lines.append("")


def plot(out, runs):
    own = [r for r in runs if r["kind"] == "own"]
    if not own:
        return None
    data = os.path.join(out, "transfer.dat")
    rtts = sorted({r["rtt_ms"] for r in own})
    with open(data, "w") as f:
        for rtt in rtts:
            f.write(f"# rtt {rtt}\n")
            for rate in sorted({r["rate_bps"] for r in own if r["rtt_ms"] == rtt}):
                row = [rate, rate / 10, block_limit(rate // 10, rtt / 1000)]
                for kind in ("own", "zmodem", "kermit"):
                    vals = [r["bytes_per_s"] for r in select(runs, kind, rate_bps=rate, rtt_ms=rtt)]
                    row.append(statistics.median(vals) if vals else float("nan"))
                f.write(" ".join(f"{v:.1f}" for v in row) + "\n")
            f.write("\n\n")
    png = os.path.join(out, "transfer.png")
    cols = 2 if len(rtts) > 1 else 1
    rows = (len(rtts) + cols - 1) // cols
    script = [f"set terminal pngcairo size {600 * cols},{450 * rows} font ',10'", f"set output '{png}'",
              f"set multiplot layout {rows},{cols} title 'Data bytes per second against line rate (medians)'",
              "set key top left", "set xlabel 'line rate, bit/s'", "set ylabel 'data bytes/s'", "set grid"]
    for i, rtt in enumerate(rtts):
        script += [f"set title 'round trip {rtt} ms'",
                   f"plot '{data}' index {i} using 1:2 with lines dashtype 2 title 'line rate', "
                   f"'' index {i} using 1:3 with lines title 'stop-and-wait limit', "
                   f"'' index {i} using 1:4 with linespoints pt 7 title 'Brenko', "
                   f"'' index {i} using 1:5 with linespoints pt 5 title 'ZMODEM', "
                   f"'' index {i} using 1:6 with linespoints pt 9 title 'C-Kermit'"]
    script.append("unset multiplot")
    subprocess.run(["gnuplot"], input="\n".join(script), text=True, check=True, stderr=subprocess.PIPE)
    os.remove(data)
    return png


def write(out, results, before=None):
    runs = results["runs"]
    m0, m1 = results["machine_before"], results["machine_after"]
    sources = results.get("sources", [])
    if len(sources) > 1:
        lines = ["# Benchmarks of Brenko terminal", "", "Generated by joining these runs:", ""]
        lines += [f"- `{src['command']}`, {src['started']} to {src['finished']}, load average "
                  f"{src['load'][0]:.1f} at the start and {src['load'][1]:.1f} at the end, "
                  f"up to {src['jobs']} runs at a time" for src in sources]
        lines += ["", f"Machine: {m0['cores']} cores ({m0['cpu']}), Linux {m0['kernel']} (a shared machine; "
                  "each run with a modemsim, stations and files of its own).", ""]
    else:
        lines = ["# Benchmarks of Brenko terminal", "",
                 f"Generated by `{results['command']}` from {results['started']} to {results['finished']}.", "",
                 f"Machine: {m0['cores']} cores ({m0['cpu']}), Linux {m0['kernel']}; load average "
                 f"{m0['load'][0]:.1f} at the start, {m1['load'][0]:.1f} at the end (a shared machine; "
                 f"up to {results['args']['jobs']} runs at a time, each with a modemsim, stations and files of its own).", ""]
    lines += ["modemsim: `--rate BITS/10 --latency RTT/2 --connect-speed BITS`, modems `A=1001`, `B=1002`, no faults. "
              "Stations: checkInterval 1, answerRings 1, dialAttempts 3, retryPause 0, keepLog 1. "
              "Every figure is the median (min-max) of the runs counted; ratios are taken within each run.", ""]
    if os.path.exists(os.path.join(out, "transfer.png")) or runs:
        lines += ["![transfer rates](transfer.png)", ""]
    goals_section(results, lines)
    if before:
        lines += [f"Columns marked \"before\" come from `{before['command']}` run with the program as it was "
                  "before the changes told of under Findings, at the same time on the same machine.", ""]
    keys = transfer_section(runs, lines, before["runs"] if before else None)
    peers_section(runs, keys, lines)
    scaling_section(runs, lines)
    drain_section(runs, lines)
    resident_section(runs, lines)
    scan_section(results["scan"], lines, before["scan"] if before else None)
    if results["failures"]:
        lines += ["## Runs that failed", ""] + [f"- {f['kind']} {f['params']}: "
                                                f"{f['error'].strip().splitlines()[-1]}" for f in results["failures"]] + [""]
    notes = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "FINDINGS.md")
    if os.path.exists(notes):
        with open(notes) as f:
            lines += [f.read()]
    plot(out, runs)
    with open(os.path.join(out, "REPORT.md"), "w") as f:
        f.write("\n".join(lines) + "\n")
