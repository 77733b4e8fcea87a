"""REPORT.md and transfer.png from the collected figures. Every sentence
that states a figure is built from the figures themselves."""
import os
import statistics
import subprocess

from harness import (both_ways_report, day_report, dictionary_report, hub_report, report_secure, rfc2217_report,
                     tcp_report)
from harness.figures import BASIC_FRAME, GOAL_CPU_RATE, GOAL_CPU_SHARE, cell, median_of, spread, verdict
from harness.own_call import block_limit
from harness.peers import UNFINISHED, budget_seconds

GOAL_OF_LIMIT = 0.97
GOAL_EXTENDED_OF_LINE = 0.985
GOAL_COMPRESS_TIMES = 3
GOAL_IDLE_SHARE = 0.002
GOAL_RSS_KB = 8 * 1024
GOAL_TICK_US = 1000

OURS = {"basic": "basic", "extended": "extended"}
NAMES = {"basic": "basic", "extended": "extended", "zmodem": "ZMODEM", "kermit": "C-Kermit"}


def pct(values):
    return spread([v * 100 for v in values if v is not None], "{:.1f}%")


def mode_of(r):
    return r.get("mode", "basic") if r["kind"] in ("own", "scaling", "secure", "handshake") else ""


def select(runs, kind, **match):
    return [r for r in runs if r["kind"] == kind and all(
        (mode_of(r) if k == "mode" else r.get(k)) == v for k, v in match.items())]


def of_kind(runs, kind, rate, rtt):
    """The runs of one protocol in one cell of the rate table."""
    if kind in OURS:
        return select(runs, "own", mode=kind, rate_bps=rate, rtt_ms=rtt)
    return select(runs, kind, rate_bps=rate, rtt_ms=rtt)


def cells(runs):
    return sorted({(r["rate_bps"], r["rtt_ms"]) for r in runs if r["kind"] in ("own", "zmodem", "kermit")})


def of_line(runs, kind, rate, rtt):
    return median_of(of_kind(runs, kind, rate, rtt), "of_line")


def range_sentence(runs, kind, keys):
    """'NAME X-Y% of the line rate (lowest at CELL)' over the cells measured."""
    shares = [(of_line(runs, kind, rate, rtt), rate, rtt) for rate, rtt in keys]
    shares = [s for s in shares if s[0] is not None]
    if not shares:
        return None
    low, high = min(shares), max(shares)
    return (f"{NAMES[kind]} {low[0] * 100:.1f}-{high[0] * 100:.1f}% of the line rate over its data phase "
            f"in the {len(shares)} cells measured (lowest at {cell(low[1], low[2])}, highest at "
            f"{cell(high[1], high[2])})")


def summary_section(runs, lines):
    keys = cells(runs)
    said = [s for s in (range_sentence(runs, k, keys) for k in ("extended", "basic", "zmodem", "kermit")) if s]
    if said:
        lines += ["## Summary", "", "Medians per cell, from the tables below: " + "; ".join(said) + ".", ""]
        ahead = [(rate, rtt) for rate, rtt in keys
                 if of_line(runs, "extended", rate, rtt) is not None and of_line(runs, "zmodem", rate, rtt) is not None]
        behind = [k for k in ahead if of_line(runs, "extended", *k) <= of_line(runs, "zmodem", *k)]
        if ahead:
            lines += [f"The extended protocol is ahead of ZMODEM in {len(ahead) - len(behind)} of the {len(ahead)} "
                      "cells both were measured in" + (": behind or level at " + ", ".join(cell(*k) for k in behind)
                                                       if behind else "") + ".", ""]


def goals_section(results, lines):
    runs, scans = results["runs"], results.get("scan", [])
    keys = cells(runs)
    lines += ["## Goals", "", "| goal | measured | verdict |", "|---|---|---|"]
    ext = [(of_line(runs, "extended", *k), k) for k in keys if of_line(runs, "extended", *k) is not None]
    if ext:
        worst = min(ext)
        short = [k for share, k in ext if share < GOAL_EXTENDED_OF_LINE]
        lines.append(f"| extended at least {GOAL_EXTENDED_OF_LINE * 100:.1f}% of the line rate over the data phase, "
                     f"every cell | worst {worst[0] * 100:.1f}% at {cell(*worst[1])}; {len(short)} of {len(ext)} "
                     f"cells below | {verdict(not short)} |")
        both = [k for _, k in ext if of_line(runs, "zmodem", *k) is not None]
        behind = [k for k in both if of_line(runs, "extended", *k) <= of_line(runs, "zmodem", *k)]
        if both:
            margins = [(of_line(runs, "extended", *k) - of_line(runs, "zmodem", *k), k) for k in both]
            least = min(margins)
            lines.append(f"| extended ahead of ZMODEM in every cell | ahead in {len(both) - len(behind)} of {len(both)}; "
                         f"smallest lead {least[0] * 100:+.1f} points at {cell(*least[1])} | {verdict(not behind)} |")
    faults = [(f, e, z, below) for f, e, z, below in fault_pairs(runs, results["failures"])
              if e is not None and (z is not None or below is not None)]
    if faults:
        won = sum(1 for _, e, z, below in faults if e > (z if z is not None else below))
        shown = "; ".join(f"`{f}` {e * 100:.1f}% against "
                          + (f"{z * 100:.1f}%" if z is not None else f"under {below * 100:.1f}% (unfinished)")
                          for f, e, z, below in faults)
        lines.append(f"| extended ahead of ZMODEM under line faults | ahead under {won} of {len(faults)}: {shown} "
                     f"| {verdict(won == len(faults))} |")
    csv = [r for r in runs if r["kind"] == "compress" and r["payload"] == "csv"]
    if csv:
        worst = min(csv, key=lambda r: r["of_line"])
        lines.append(f"| CSV export at least {GOAL_COMPRESS_TIMES} x the line rate (file bytes per second) "
                     f"| worst {worst['of_line']:.2f} x at {worst['rate_bps']} bit/s | "
                     f"{verdict(worst['of_line'] >= GOAL_COMPRESS_TIMES)} |")
    mixed = [r for r in runs if r["kind"] == "mixed"]
    if mixed:
        ways = sorted({(r["mode"], r["rx_mode"]) for r in mixed})
        # A run that delivered a different file or logged another protocol
        # failed; one whose stations logged no protocol at all proves nothing.
        logged = all(r["tx_protocol"] and r["rx_protocol"] for r in mixed)
        lines.append(f"| mixed calls both ways, byte-identical, in the basic protocol | {len(mixed)} calls "
                     f"({', '.join(f'{a} to {b}' for a, b in ways)}), all delivered intact"
                     f"{', both stations logged the basic protocol' if logged else ', no protocol logged'} | "
                     f"{verdict(len(ways) == 2 and logged)} |")
    secure_rows = report_secure.goal_rows(results)
    extra = handshake_extra(runs, keys)
    if extra and not report_secure.agreement_extra(runs):
        # Without plain extended calls the agreement is judged by the rate
        # table's extended calls, which are secure calls.
        worst = max(extra, key=lambda e: e[0] / e[1])
        lines.append(f"| negotiation adds at most one frame time ({BASIC_FRAME} bytes) a call | worst "
                     f"{worst[0] * 1000:+.0f} ms against a frame time of {worst[1] * 1000:.0f} ms at "
                     f"{cell(*worst[2])} | {verdict(all(e <= f for e, f, _ in extra))} |")
    fast = [r for r in select(runs, "own", mode="extended", rate_bps=GOAL_CPU_RATE) if r.get("cpu_span_s")]
    if fast:
        share = max(max(r["tx_cpu_s"], r["rx_cpu_s"]) / r["cpu_span_s"] for r in fast)
        lines.append(f"| extended stations under {GOAL_CPU_SHARE * 100:.0f}% of one core at {GOAL_CPU_RATE} bit/s "
                     f"| busiest station {share * 100:.2f}% | {verdict(share < GOAL_CPU_SHARE)} |")
    basic = [r["of_limit"] for r in runs if r["kind"] == "own" and mode_of(r) == "basic" and r.get("of_limit")]
    if basic:
        lines.append(f"| basic at least {GOAL_OF_LIMIT * 100:.0f}% of the stop-and-wait limit, every cell "
                     f"| worst run {min(basic) * 100:.1f}% | {verdict(min(basic) >= GOAL_OF_LIMIT)} |")
    idle1 = select(runs, "idle", check_interval=1)
    if idle1:
        share = statistics.median(r["core_share"] for r in idle1)
        lines.append(f"| idle below 0.2% of one core with checkInterval 1 | {share * 100:.3f}% "
                     f"| {verdict(share < GOAL_IDLE_SHARE)} |")
    lines += secure_rows
    rss_goal(runs, lines)
    lines += both_ways_report.goal_rows(runs)
    lines += rfc2217_report.goal_rows(runs)
    lines += dictionary_report.goal_rows(dictionary_report.rows())
    lines += hub_report.goal_rows(runs)
    scan_goals(scans, runs, lines)
    lines.append("")


def rss_goal(runs, lines):
    calls = [r for r in runs if r["kind"] in ("own", "scaling", "compress", "mixed", "secure", "handshake")]
    # Once the secure call has been measured as such, the extended calls
    # measured before the harness checked it stand for a program whose key
    # derivation has since changed: they are shown, not counted.
    left_out = [r for r in calls if report_secure.unchecked_extended(r)] \
        if any(r["kind"] in ("secure", "handshake") for r in calls) else []
    rss = [r["rss_kb"] for r in runs if r["kind"] == "idle"] + \
          [report_secure.resident_kb(r, side) for r in calls if r not in left_out for side in ("tx", "rx")
           if r.get(side + "_rss_kb")]
    if rss:
        old = max(r[k] for r in left_out for k in ("tx_rss_kb", "rx_rss_kb")) if left_out else None
        secure = report_secure.rss_text(runs)
        lines.append("| RSS under 8 MB (of a first secure call, which derives the password's key: after it) | "
                     f"largest {max(rss) / 1024:.1f} MB" + (f"; {secure}" if secure else "")
                     + (f"; not counted: {len(left_out)} extended calls of the older tables, made before the "
                        f"secure call was checked as such (the former 64 MiB key), up to {old / 1024:.1f} MB"
                        if left_out else "") + f" | {verdict(max(rss) < GOAL_RSS_KB)} |")


def scan_goals(scans, runs, lines):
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


def window_text(rs):
    shown = sorted({(r["window"], r["frame"], r["compressed"]) for r in rs if r.get("window") is not None})
    return ", ".join(f"{w} x {f}{' z' if z else ''}" for w, f, z in shown) or "-"


def transfer_section(runs, lines):
    keys = cells(runs)
    if not keys:
        return
    lines += ["## Transfer efficiency", "",
              "One call, A to B, a file of random bytes (the same size for every protocol of a cell, in the "
              "third column). Each protocol's **data phase** is timed from traces of its programs' `write()` "
              "calls (strace with a seccomp filter, so nothing else stops them). Ours: from the first byte A "
              "writes to the port after identification (the write after term.log's `Протокол:` line; the "
              "file header is inside the phase) to A's end-of-file log line, written once the file's last "
              "acknowledgement is in. ZMODEM and C-Kermit: from the sender's first data header (ZDATA; the "
              "first D packet) to the receiver's last write into the file plus the one-way latency; their "
              "file header exchange comes before it, so theirs starts a frame and a round trip later than ours. "
              "Percentages are file bytes per second of the data phase against the line's bytes per second "
              "(bit/s / 10). W x F: frames in flight and the largest data frame in bytes, from the sender's "
              "`Окно:` line (z: compression on).", "",
              "| bit/s | RTT ms | file bytes | extended | W x F | basic | basic of limit | ZMODEM | C-Kermit "
              "| extended bytes/s | ZMODEM bytes/s |",
              "|---|---|---|---|---|---|---|---|---|---|---|"]
    for rate, rtt in keys:
        row = {k: of_kind(runs, k, rate, rtt) for k in ("extended", "basic", "zmodem", "kermit")}
        sizes = sorted({r["size"] for rs in row.values() for r in rs})
        lines.append(f"| {rate} | {rtt} | {', '.join(map(str, sizes))} | {pct([r['of_line'] for r in row['extended']])} "
                     f"| {window_text(row['extended'])} | {pct([r['of_line'] for r in row['basic']])} "
                     f"| {pct([r.get('of_limit') for r in row['basic']])} | {pct([r['of_line'] for r in row['zmodem']])} "
                     f"| {pct([r['of_line'] for r in row['kermit']])} "
                     f"| {spread([r['bytes_per_s'] for r in row['extended']])} "
                     f"| {spread([r['bytes_per_s'] for r in row['zmodem']])} |")
    own = [r for r in runs if r["kind"] == "own" and r.get("connect_to_data_s") is not None]
    if own:
        lines += ["", "Outside the data phase (medians over our runs of the table): "
                  f"dial to CONNECT {median_of(own, 'dial_to_connect_s'):.1f} s, "
                  f"CONNECT to the data phase {median_of(own, 'connect_to_data_s'):.1f} s "
                  "(the call thread's 2 s pause after CONNECT, identification), "
                  f"end of the data phase to hang-up {median_of(own, 'end_to_hangup_s'):.1f} s "
                  "(no-more-files frame, escape guard times and ATH). The basic protocol's stop-and-wait "
                  "limit: 246 bytes per (10 ms + 256-byte frame + 2-byte ack + round trip), its blocks timed from "
                  "the first data frame to FRAME_OK reaching A.", ""]
    peer_sessions(runs, keys, lines)


def peer_sessions(runs, keys, lines):
    rs = [r for r in runs if r["kind"] in ("zmodem", "kermit") and r.get("session_s")]
    if not rs:
        return
    lines += ["Their whole session (CONNECT to the later exit of the two programs) against the data phase: "
              "ZMODEM `sz -b -w W` / `rz -b -y` (lrzsz; W about 8 s of the line, at least 1024), C-Kermit "
              "`fast` (sliding windows, long packets), carrier watch off.", "",
              "| protocol | runs | data phase of line | session of line | set-up s | close s | runs whose receiver "
              "outlived the sender by 25 s or more |", "|---|---|---|---|---|---|---|"]
    for kind in ("zmodem", "kermit"):
        ks = [r for r in rs if r["kind"] == kind]
        if ks:
            stalled = [r for r in ks if r["receiver_after_sender_s"] >= 25]
            lines.append(f"| {NAMES[kind]} | {len(ks)} | {pct([r['of_line'] for r in ks])} "
                         f"| {pct([r['session_of_line'] for r in ks])} | {spread([r['setup_s'] for r in ks], '{:.1f}')} "
                         f"| {spread([r['close_s'] for r in ks], '{:.1f}')} | {len(stalled)} "
                         + (f"(by {spread([r['receiver_after_sender_s'] for r in stalled], '{:.1f}')} s) |"
                            if stalled else "|"))
    lines.append("")


def fault_text(faults):
    return " ".join(faults[:-2])  # without the seed


def unfinished(failures, proto, fault):
    """ZMODEM runs under this fault that ran out of time: (runs, the share
    of the line they stayed below)."""
    fs = [f["params"] for f in failures if f["kind"] == "fault" and f["params"]["protocol"] == proto
          and fault_text(f["params"]["faults"]) == fault
          and (UNFINISHED in f["error"] or "TimeoutExpired" in f["error"])]
    if not fs:
        return 0, None
    p = fs[0]
    rate = p["rate_bps"] // 10
    return len(fs), p["size"] / budget_seconds(p["size"], rate) / rate


def fault_pairs(runs, failures=()):
    """[(fault text, extended of line, ZMODEM of line, ZMODEM below)] per
    fault; a ZMODEM that ran out of time counts as below its bound."""
    out = []
    fs = [r for r in runs if r["kind"] == "fault"]
    texts = {fault_text(r["faults"]) for r in fs} | {fault_text(f["params"]["faults"]) for f in failures
                                                     if f["kind"] == "fault"}
    for fault in sorted(texts):
        def share(proto):
            return median_of([r for r in fs if r["protocol"] == proto and fault_text(r["faults"]) == fault],
                             "of_line")
        out.append((fault, share("extended"), share("zmodem"), unfinished(failures, "zmodem", fault)[1]))
    return out


def damage(rs):
    rs = [r for r in rs if r.get("line")]
    return f"{spread([r['line']['corrupted'] for r in rs])} / {spread([r['line']['dropped'] for r in rs])}"


def fault_section(runs, failures, lines):
    fs = [r for r in runs if r["kind"] == "fault"]
    if not fs:
        return
    r0 = fs[0]
    lines += ["## Line faults", "",
              f"{r0['rate_bps']} bit/s, {r0['rtt_ms']} ms round trip, random files of {r0['size']} bytes; "
              "modemsim's faults with the same seeds (`--seed`) for both protocols, so each meets the same "
              "fault pattern per byte of the line (not the same damaged data bytes: their framing differs). "
              "Ours: the data phase from the first call's start to the delivering call's end-of-file line, "
              "any broken calls and redials inside.", "",
              "| fault | runs | extended of line | ZMODEM of line | extended calls | damaged / lost bytes "
              "(extended's line) | damaged / lost bytes (ZMODEM's line) |",
              "|---|---|---|---|---|---|---|"]
    for fault, _, _, below in fault_pairs(runs, failures):
        ext = [r for r in fs if r["protocol"] == "extended" and fault_text(r["faults"]) == fault]
        zm = [r for r in fs if r["protocol"] == "zmodem" and fault_text(r["faults"]) == fault]
        late = unfinished(failures, "zmodem", fault)[0]
        shown = pct([r['of_line'] for r in zm]) if zm else "-"
        if late:
            shown += (f"; {late} run{'s' if late > 1 else ''} unfinished after "
                      f"{budget_seconds(r0['size'], r0['rate_bps'] // 10):.0f} s (under {below * 100:.1f}%)")
        lines.append(f"| `{fault}` | {len(ext)} / {len(zm) + late} | {pct([r['of_line'] for r in ext])} "
                     f"| {shown} | {spread([r['line']['calls'] for r in ext])} "
                     f"| {damage(ext)} | {damage(zm)} |")
    lines.append("")


def compress_section(runs, lines):
    cs = [r for r in runs if r["kind"] == "compress"]
    if not cs:
        return
    lines += ["## Compressible files", "",
              f"Extended protocol, {cs[0]['rtt_ms']} ms round trip. csv: a generated ledger export in CP1251 "
              "(date, number, accounts, counterparty, amount, text; `bench/harness/payloads.py`); gpl: "
              "`/usr/share/common-licenses/GPL-3`. Effective rate = file bytes per second of the data phase; "
              "times line = that against the line's bytes per second; on the line = bytes A sent in the call "
              "(modemsim) against the file's size.", "",
              "| file | bit/s | file bytes | runs | effective bytes/s | times line | on the line | W x F |",
              "|---|---|---|---|---|---|---|---|"]
    for payload in sorted({r["payload"] for r in cs}):
        for rate in sorted({r["rate_bps"] for r in cs if r["payload"] == payload}):
            rs = [r for r in cs if r["payload"] == payload and r["rate_bps"] == rate]
            lines.append(f"| {payload} | {rate} | {rs[0]['size']} | {len(rs)} | {spread([r['bytes_per_s'] for r in rs])} "
                         f"| {spread([r['of_line'] for r in rs], '{:.2f}')} "
                         f"| {spread([r['line']['a_to_b'] / r['size'] * 100 for r in rs], '{:.0f}%')} "
                         f"| {window_text(rs)} |")
    lines.append("")


def handshake_extra(runs, keys):
    """[(extended minus basic identification seconds, frame time, cell)]."""
    out = []
    for rate, rtt in keys:
        ext = median_of(of_kind(runs, "extended", rate, rtt), "handshake_s")
        basic = median_of(of_kind(runs, "basic", rate, rtt), "handshake_s")
        if ext is not None and basic is not None:
            out.append((ext - basic, BASIC_FRAME / (rate // 10), (rate, rtt)))
    return out


def mixed_section(runs, lines):
    ms = [r for r in runs if r["kind"] == "mixed"]
    keys = cells(runs)
    extra = handshake_extra(runs, keys)
    if not ms and not extra:
        return
    lines += ["## Mixed calls and the handshake", ""]
    if ms:
        lines += [f"An extended station and one started with `--basic-protocol`, {ms[0]['rate_bps']} bit/s, "
                  f"{ms[0]['rtt_ms']} ms, random files of {ms[0]['size']} bytes; every file compared byte for byte "
                  "with the one sent, and every `Протокол:` line of both term.logs checked.", "",
                  "| caller A | answerer B | runs | A logged | B logged | of line |", "|---|---|---|---|---|---|"]
        for mode, rx_mode in sorted({(r["mode"], r["rx_mode"]) for r in ms}):
            rs = [r for r in ms if r["mode"] == mode and r["rx_mode"] == rx_mode]
            logged = lambda side: ", ".join(sorted({p for r in rs for p in r[side]})) or "nothing"  # noqa: E731
            lines.append(f"| {mode} | {rx_mode} | {len(rs)} | {logged('tx_protocol')} | {logged('rx_protocol')} "
                         f"| {pct([r['of_line'] for r in rs])} |")
        lines.append("")
    if extra:
        lines += ["Identification: from A's first frame after CONNECT (the hello) to the start of the data phase, "
                  "medians of the rate table's calls; one frame time is 256 bytes at the line rate. The extended "
                  "calls are secure calls (the stations' default)"
                  + (", with the key of their time; the secure call's section has the agreement alone (plain) and "
                     "the secure call measured side by side" if report_secure.secure_cells(runs) else "") + ".", "",
                  "| bit/s | RTT ms | basic s | extended s | extended - basic ms | frame time ms |",
                  "|---|---|---|---|---|---|"]
        for diff, frame, (rate, rtt) in extra:
            lines.append(f"| {rate} | {rtt} | {median_of(of_kind(runs, 'basic', rate, rtt), 'handshake_s'):.3f} "
                         f"| {median_of(of_kind(runs, 'extended', rate, rtt), 'handshake_s'):.3f} "
                         f"| {diff * 1000:+.0f} | {frame * 1000:.0f} |")
        lines.append("")


def wine_section(runs, lines):
    ws = [r for r in runs if r["kind"] == "wine"]
    if not ws:
        return
    lines += ["## The Windows build", "",
              "terminal.exe under Wine (scripts/wine-run, its COM1 on modemsim's modem A) calls a Linux "
              "brenko-terminal and sends a file of random bytes; beside it, the same call from a Linux station, "
              "in the same run. Only the Linux receiver is traced, so both are timed as the receiver sees the "
              "data phase: from B's `Протокол:` line to B's \"Файл успешно принят\".", "",
              "| bit/s | RTT ms | file bytes | sender | runs | of line (receiver's view) | bytes/s | protocol logged A / B |",
              "|---|---|---|---|---|---|---|---|"]
    for rate, rtt in sorted({(r["rate_bps"], r["rtt_ms"]) for r in ws}):
        for sender in ("wine", "linux"):
            rs = [r for r in ws if r["rate_bps"] == rate and r["rtt_ms"] == rtt and r["sender"] == sender]
            if not rs:
                continue
            said = lambda side: ", ".join(sorted({p for r in rs for p in r[side]})) or "nothing"  # noqa: E731
            lines.append(f"| {rate} | {rtt} | {rs[0]['size']} | {'Windows (Wine)' if sender == 'wine' else 'Linux'} "
                         f"| {len(rs)} | {pct([r.get('rx_of_line') for r in rs])} "
                         f"| {spread([r['size'] / r['rx_data_s'] for r in rs if r.get('rx_data_s')])} "
                         f"| {said('tx_protocol')} / {said('rx_protocol')} |")
    lines.append("")


def resident_section(runs, lines):
    lines += ["## Resident cost", ""]
    idle = [r for r in runs if r["kind"] == "idle"]
    if idle:
        lines += ["Idle: brenko-terminal in auto-answer on a modemsim line, one station with an empty outbox "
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
                             f"| {spread([r['user_s'] for r in rs], '{:.2f}')} "
                             f"| {spread([r['sys_s'] for r in rs], '{:.2f}')} | {spread([r['rss_kb'] for r in rs])} |")
        lines.append("")
    calls = [r for r in runs if r["kind"] in ("own", "scaling") and r.get("cpu_span_s")]
    groups = [(f"{mode} at {rate} bit/s", [r for r in calls if mode_of(r) == mode and r["rate_bps"] == rate])
              for mode in ("extended", "basic") for rate in sorted({r["rate_bps"] for r in calls}, reverse=True)[:1]]
    groups = [(name, rs) for name, rs in groups if rs]
    if groups:
        lines += ["During transfers: user + system from /proc/PID/stat between the call's \"Прередача файлов...\" "
                  "and \"Файл передан успешно\" (the programs run under strace tracing write() only), peak RSS "
                  "from /proc/PID/status.", "",
                  "| calls | runs | sender share of one core | receiver share of one core | peak RSS KB A / B |",
                  "|---|---|---|---|---|"]
        for name, rs in groups:
            lines.append(f"| {name} | {len(rs)} | {spread([r['tx_cpu_s'] / r['cpu_span_s'] * 100 for r in rs], '{:.2f}%')} "
                         f"| {spread([r['rx_cpu_s'] / r['cpu_span_s'] * 100 for r in rs], '{:.2f}%')} "
                         f"| {spread([r['tx_rss_kb'] for r in rs])} / {spread([r['rx_rss_kb'] for r in rs])} |")
        lines.append("")


def scan_section(scans, lines):
    if not scans:
        return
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
              "| case | runs | median us | min us | max us |", "|---|---|---|---|---|"]
    for name in scans[0]:
        meds = [s[name]["median_us"] for s in scans if name in s]
        lines.append(f"| {name} | {len(meds)} | {statistics.median(meds):.1f} "
                     f"| {min(s[name]['min_us'] for s in scans):.1f} | {max(s[name]['max_us'] for s in scans):.1f} |")
    lines.append("")


def scaling_section(runs, lines):
    rs = [r for r in runs if r["kind"] == "scaling"]
    if not rs:
        return
    lines += ["## Scaling (basic protocol, 33600 bit/s, 40 ms round trip)", "",
              "| file bytes | runs | blocks s | s per MB | data bytes/s | of limit | peak RSS KB A / B |",
              "|---|---|---|---|---|---|---|"]
    for size in sorted({r["size"] for r in rs}):
        s = [r for r in rs if r["size"] == size]
        blocks = [r.get("blocks_s", r.get("transfer_s")) for r in s]
        lines.append(f"| {size} | {len(s)} | {spread(blocks, '{:.1f}')} "
                     f"| {spread([b / size * (1 << 20) for b in blocks], '{:.1f}')} "
                     f"| {spread([size / b for b in blocks])} | {pct([r['of_limit'] for r in s])} "
                     f"| {spread([r['tx_rss_kb'] for r in s])} / {spread([r['rx_rss_kb'] for r in s])} |")
    lines.append("")


def drain_section(runs, lines):
    rs = [r for r in runs if r["kind"] == "drain"]
    if not rs:
        return
    r0 = rs[0]
    lines += [f"## Draining an outbox of {r0['files']} files in one call", "",
              f"{r0['files']} files of {r0['size']} random bytes put into A's outbox at once, "
              f"{r0['rate_bps']} bit/s, {r0['rtt_ms']} ms round trip. Per file = the interval between two of A's "
              "\"Файл передан успешно\" log lines (the file's exchange, its deletion and the forced scan for the next).", "",
              "| runs | calls | files delivered intact | left in outbox | per file s | first tenth s | last tenth s "
              "| peak RSS KB A / B |", "|---|---|---|---|---|---|---|---|",
              f"| {len(rs)} | {spread([r['calls'] for r in rs])} | {spread([r['delivered'] for r in rs])} "
              f"| {spread([r['left_in_outbox'] for r in rs])} | {spread([r['per_file_s'] for r in rs], '{:.3f}')} "
              f"| {spread([r['first_tenth_s'] for r in rs], '{:.3f}')} | {spread([r['last_tenth_s'] for r in rs], '{:.3f}')} "
              f"| {spread([r['tx_rss_kb'] for r in rs])} / {spread([r['rx_rss_kb'] for r in rs])} |", ""]


PLOTTED = [("extended", "pt 7", "Brenko extended"), ("basic", "pt 6", "Brenko basic"),
           ("zmodem", "pt 5", "ZMODEM"), ("kermit", "pt 9", "C-Kermit")]


def plot(out, runs):
    keys = cells(runs)
    if not keys:
        return None
    data = os.path.join(out, "transfer.dat")
    rtts = sorted({rtt for _, rtt in keys})
    with open(data, "w") as f:
        for rtt in rtts:
            f.write(f"# rtt {rtt}\n")
            for rate in sorted({rate for rate, r in keys if r == rtt}):
                row = [rate, rate / 10, block_limit(rate // 10, rtt / 1000)]
                for kind, _, _ in PLOTTED:
                    vals = [r["bytes_per_s"] for r in of_kind(runs, kind, rate, rtt)]
                    row.append(statistics.median(vals) if vals else float("nan"))
                f.write(" ".join(f"{v:.1f}" for v in row) + "\n")
            f.write("\n\n")
    png = os.path.join(out, "transfer.png")
    cols = 2 if len(rtts) > 1 else 1
    rows = (len(rtts) + cols - 1) // cols
    script = [f"set terminal pngcairo size {600 * cols},{450 * rows} font ',10'", f"set output '{png}'",
              f"set multiplot layout {rows},{cols} title 'File bytes per second of the data phase against line rate (medians)'",
              # Logarithmic, so that the slow lines are as legible as the fast ones.
              "set logscale xy", "set xtics (2400, 9600, 14400, 28800, 57600)",
              "set key top left", "set xlabel 'line rate, bit/s'", "set ylabel 'file bytes/s'", "set grid"]
    for i, rtt in enumerate(rtts):
        curves = [f"'{data}' index {i} using 1:2 with lines dashtype 2 title 'line rate'",
                  f"'' index {i} using 1:3 with lines title 'basic stop-and-wait limit'"]
        curves += [f"'' index {i} using 1:{4 + j} with linespoints {pt} title '{title}'"
                   for j, (_, pt, title) in enumerate(PLOTTED)]
        script += [f"set title 'round trip {rtt} ms'", "plot " + ", ".join(curves)]
    script.append("unset multiplot")
    subprocess.run(["gnuplot"], input="\n".join(script), text=True, check=True, stderr=subprocess.PIPE)
    os.remove(data)
    return png


def header(results, lines):
    m0, m1 = results["machine_before"], results["machine_after"]
    sources = results.get("sources", [])
    lines += ["# Benchmarks of Brenko terminal", ""]
    if len(sources) > 1:
        lines += ["Generated by joining these runs:", ""]
        lines += [f"- `{src['command']}`, {src['started']} to {src['finished']}, load average "
                  f"{src['load'][0]:.1f} at the start and {src['load'][1]:.1f} at the end, "
                  f"up to {src['jobs']} runs at a time" for src in sources]
        lines += ["", f"Machine: {m0['cores']} cores ({m0['cpu']}), Linux {m0['kernel']} (a shared machine; "
                  "each run with a modemsim, stations and files of its own).", ""]
    else:
        lines += [f"Generated by `{results['command']}` from {results['started']} to {results['finished']}.", "",
                  f"Machine: {m0['cores']} cores ({m0['cpu']}), Linux {m0['kernel']}; load average "
                  f"{m0['load'][0]:.1f} at the start, {m1['load'][0]:.1f} at the end (a shared machine; "
                  f"up to {results['args']['jobs']} runs at a time, each with a modemsim, stations and files of its own).", ""]
    lines += ["modemsim: `--rate BITS/10 --latency RTT/2 --connect-speed BITS`, modems `A=1001`, `B=1002`, no faults "
              "unless a table says. Stations: checkInterval 1, answerRings 1, dialAttempts 3, retryPause 0, keepLog 1; "
              "\"basic\" stations run with `--basic-protocol`. Every figure is the median (min-max) of the runs "
              "counted; ratios are taken within each run.", ""]


def failure_text(error):
    last = error.strip().splitlines()[-1]
    if "TimeoutExpired" in last:  # an older run's words for an unfinished sender
        return f"{UNFINISHED} after {float(last.rsplit('after ', 1)[-1].split()[0]):.0f} s"
    return last


def write(out, results):
    runs = results["runs"]
    lines = []
    header(results, lines)
    if cells(runs):
        lines += ["![transfer rates](transfer.png)", ""]
    summary_section(runs, lines)
    goals_section(results, lines)
    transfer_section(runs, lines)
    fault_section(runs, results["failures"], lines)
    compress_section(runs, lines)
    dictionary_report.section(lines)
    mixed_section(runs, lines)
    report_secure.section(results, lines)
    both_ways_report.section(runs, lines)
    day_report.section(runs, lines)
    hub_report.section(runs, lines)
    rfc2217_report.section(runs, lines)
    tcp_report.section(runs, lines)
    wine_section(runs, lines)
    scaling_section(runs, lines)
    drain_section(runs, lines)
    resident_section(runs, lines)
    scan_section(results.get("scan", []), lines)
    if results["failures"]:
        lines += ["## Runs that failed", ""] + [f"- {f['kind']} {f['params']}: {failure_text(f['error'])}"
                                                for f in results["failures"]] + [""]
    notes = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "FINDINGS.md")
    if os.path.exists(notes):
        with open(notes) as f:
            lines += [f.read()]
    plot(out, runs)
    with open(os.path.join(out, "REPORT.md"), "w") as f:
        f.write("\n".join(lines) + "\n")
