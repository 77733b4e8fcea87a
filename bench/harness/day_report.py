"""The report's figures of a branch's day and the measurements beside it:
its phases against their floors, how the line was used at the lowest rate,
many small files in one call, and the rate table's lowest cells with a
small file. Each figure is shown for the code it was measured on: "old" for
the first code in the joined results, "new" for the last, when there are two."""
from harness import payloads
from harness.day_call import GUARD_S, IDENT_EXCHANGES, PHASES
from harness.figures import cell, median, spread, verdict

GOAL_DAY = 1.10
GOAL_DRAIN = 1.25
GOAL_OF_LINE = 0.985
# What a data frame adds on the line: header, CRC and the seal's tag.
FRAME_EXTRA = 32
PHASE_NAMES = {"dial_to_connect": "dial to CONNECT", "connect_to_ident": "fixed pause after CONNECT",
               "ident_to_extended": "identification to the first extended frame",
               "data": "data, to the last file stored", "stored_to_escape": "last file stored to `+++`",
               "escape_to_hangup": "`+++` to `ATH`", "dial_to_hangup": "**dial to hang-up**"}
DAY_LINES = [(33600, 150), (2400, 0), (57600, 300), (9600, 40)]


def of(runs, kind, code, **match):
    return [r for r in runs if r["kind"] == kind and r.get("code") == code
            and all(r.get(k) == v for k, v in match.items())]


def old_new(runs, kinds):
    """(old code, new code or None) in the order the joined results hold them."""
    codes = []
    for r in runs:
        if r["kind"] in kinds and r.get("code") not in codes:
            codes.append(r.get("code"))
    if not codes:
        return None, None
    return codes[0], codes[-1] if len(codes) > 1 else None


def fig(values, fmt="{:.2f}"):
    return spread(values, fmt) if any(v is not None for v in values) else "-"


def ratio(r):
    return r["phases"]["dial_to_hangup"] / r["floors"]["dial_to_hangup"]


def phase_table(runs, lines, old, new, pair):
    head = "| |" + "".join(f" {cell(*line)}: old | new | floor |" for line in pair)
    lines += [head, "|---|" + "---|---|---|" * len(pair)]
    for phase in PHASES:
        row = f"| {PHASE_NAMES[phase]} |"
        for rate, rtt in pair:
            o, n = of(runs, "day", old, rate_bps=rate, rtt_ms=rtt), of(runs, "day", new, rate_bps=rate, rtt_ms=rtt)
            fmt = "{:.2f}"
            row += (f" {fig([r['phases'][phase] for r in o], fmt)} | {fig([r['phases'][phase] for r in n], fmt)} "
                    f"| {fig([r['floors'][phase] for r in (n or o)], fmt)} |")
        lines.append(row)
    extra = [("**dial to hang-up / floor**", lambda r: ratio(r), f"goal <= {GOAL_DAY:.2f}"),
             ("basic protocol, dial to hang-up (two calls)", None, "")]
    for name, take, floor in extra:
        row = f"| {name} |"
        for rate, rtt in pair:
            if take:
                o, n = of(runs, "day", old, rate_bps=rate, rtt_ms=rtt), of(runs, "day", new, rate_bps=rate, rtt_ms=rtt)
                cells = [fig([take(r) for r in o], "{:.3f}"), fig([take(r) for r in n], "{:.3f}")]
            else:
                cells = [fig([r["phases"]["dial_to_hangup"] for r in of(runs, "day-basic", code, rate_bps=rate,
                                                                        rtt_ms=rtt)], "{:.1f}") for code in (old, new)]
            row += f" {cells[0]} | {cells[1]} | {floor} |"
        lines.append(row)
    lines.append("")


def day_files_text(runs):
    r = next(r for r in runs if r["kind"] == "day")
    up = ", ".join(f"{size}" for _, size in payloads.BRANCH_DAY)
    down = ", ".join(f"{size}" for _, size in payloads.OFFICE_DAY)
    return (f"A (the branch) calls B (the head office); A sends {r['up_files']} CSV files of the bench's generator "
            f"({up} bytes, {r['up_bytes']} in all), B sends {r['down_files']} ({down}; {r['down_bytes']}), "
            f"all in one extended call (A's first call to B: secure, keyed by the password). At zlib -9 A's files "
            f"come to {r['up_zlib9']} bytes each file alone ({r['up_zlib9'] / r['up_bytes'] * 100:.1f}%; "
            f"{r['up_zlib9_joined']} joined in one stream), B's to {r['down_zlib9']} "
            f"({r['down_zlib9'] / r['down_bytes'] * 100:.1f}%; {r['down_zlib9_joined']} joined).")


def floor_text(runs, new_or_old):
    return (
        "The phases, from the stations' write() traces and modemsim's line timing (`--line-timing`): "
        "the dial command (A's `ATD` write) to modemsim's CONNECT; CONNECT to A's first byte (the hello); "
        "the hello to A's first byte after its `Протокол:` line; from there to the last `Файл успешно принят` "
        "of either station; to the first `+++` write of either station; to the first `ATH` write after it. "
        "The floor of each: dial to CONNECT is the modem's own (first ring 2 s after the dial, CONNECT 2 s after "
        "the pick-up; measured, the same in every run); nothing for the pause; the identification's bytes as the "
        "line carried them (both ways, measured) at the line rate plus one round trip for each of its "
        f"{IDENT_EXCHANGES} exchanges (hello, login, password); the data: the larger direction's files at zlib -9, "
        "each file alone, at the line rate, plus half a round trip for the last byte's way (both directions run "
        "at once, each at the full rate); the last file stored to `+++`: half a round trip for the stored answer's "
        f"way and the escape's guard before the pluses ({GUARD_S:.1f} s, S12's 50 fiftieths); `+++` to `ATH`: the "
        "guard after them and the command's four bytes. dial to hang-up / floor is taken within each run. "
        f"Other data floors, at the same lines (median of the runs): the files of a direction joined in one "
        f"zlib stream, {floor_list(new_or_old, 'floor_joined_data_s')}; the two directions one after the other "
        f"(what a line that carried one direction at a time would need), "
        f"{floor_list(new_or_old, 'floor_one_way_after_other_data_s')}.")


def floor_list(rs, field):
    return "; ".join(f"{fig([r[field] for r in rs if (r['rate_bps'], r['rtt_ms']) == line])} s at {cell(*line)}"
                     for line in DAY_LINES if any((r['rate_bps'], r['rtt_ms']) == line for r in rs))


def day_section(runs, lines):
    old, new = old_new(runs, ("day", "day-basic"))
    if old is None or not of(runs, "day", old) + of(runs, "day", new):
        return
    judged = new or old
    lines += ["## A branch's day", "", day_files_text(runs), "",
              f"Columns: old = code `{old}`, new = " + (f"code `{new}`" if new else "not measured yet (the same "
                                                         "command on the new code, joined after this file)") +
              "; seconds, median (min-max) of the runs. The new column comes from the same command on the new code "
              "(`bench/run --only day,day-basic,bothways-low,drain-small,small-cells --runs 2`), its results.json "
              "joined after this one with --report-only: each figure keeps the code it was measured on.", ""]
    lines += [floor_text(runs, of(runs, "day", judged)), ""]
    phase_table(runs, lines, old, new, DAY_LINES[:2])
    phase_table(runs, lines, old, new, DAY_LINES[2:])
    lines += ["The basic protocol's day: A's call with its files, then B's with its own (B calls once A's call has "
              "ended); the sum of the two calls' dial to hang-up, the time between them left out.", ""]
    lines += [f"- dial to hang-up at most {GOAL_DAY:.2f} x its floor, {cell(rate, rtt)} (code `{judged}`): "
              f"{fig([ratio(r) for r in rs], '{:.3f}')} x, {verdict(median([ratio(r) for r in rs]) <= GOAL_DAY)}"
              for rate, rtt in DAY_LINES if (rs := of(runs, "day", judged, rate_bps=rate, rtt_ms=rtt))]
    lines.append("")


def line_rows(rs, direction, field, fmt="{:.2f}"):
    return fig([r["line_use"][direction][field] for r in rs], fmt)


def frame_s(r):
    return (r["largest_frame"] + FRAME_EXTRA) / (r["rate_bps"] // 10) if r.get("largest_frame") else None


def line_use_section(runs, lines):
    kinds = ("day", "bothways-low")
    old, new = old_new(runs, kinds)
    sets = [(kind, rate, rtt) for kind in kinds for rate, rtt in sorted({(r["rate_bps"], r["rtt_ms"]) for r in runs
                                                                        if r["kind"] == kind})
            if kind == "bothways-low" or rate == 2400]
    if old is None or not sets:
        return
    lines += ["## Both ways at a low rate: the line at file boundaries", "",
              "From modemsim's line timing (`--line-timing`: when each piece a modem took from its program started "
              "leaving and had left) and the stations' write() traces, over the data phase. Idle: a stretch where a "
              "direction carried nothing; at a file boundary when a station logged a file's edge (`Окно:`, "
              "`Прием файла`, `Файл успешно принят`) within it or a round trip either side. An acknowledgement's "
              "wait: when its last byte reached the far modem, less the write() that carried it, its own bytes' "
              "time and the latency: the time it queued behind the data written before it (in the pty and the "
              "modem). A frame's time: the largest data frame of the call, with its header, CRC and tag, at the "
              "line rate. `>` is A to B, `<` B to A. day = the branch's day above; bothways-low = "
              "two files of 6000 random bytes each way.", "",
              "| run | line | | old `>` | old `<` | new `>` | new `<` |", "|---|---|---|---|---|---|---|"]
    rows = [("longest idle at a file boundary, s", "idle_at_file_edge_s", "{:.2f}"),
            ("longest idle stretch, s", "idle_longest_s", "{:.2f}"),
            ("idle in the data phase, s", "idle_s", "{:.1f}"),
            ("acknowledgements written", "acks", "{:.0f}"),
            ("their line time, s", "ack_line_s", "{:.1f}"),
            ("longest wait of an acknowledgement behind data, s", "ack_wait_longest_s", "{:.2f}"),
            ("that one written at, s after the dial", "ack_worst_written_s", "{:.1f}"),
            ("and arrived at, s after the dial", "ack_worst_arrived_s", "{:.1f}")]
    for kind, rate, rtt in sets:
        o, n = of(runs, kind, old, rate_bps=rate, rtt_ms=rtt), of(runs, kind, new, rate_bps=rate, rtt_ms=rtt)
        lines.append(f"| {kind} | {cell(rate, rtt)} | data phase, s | {fig([r['phases']['data'] for r in o], '{:.1f}')} "
                     f"| | {fig([r['phases']['data'] for r in n], '{:.1f}')} | |")
        lines.append(f"| | | one frame's time, s | {fig([frame_s(r) for r in o], '{:.1f}')} | "
                     f"| {fig([frame_s(r) for r in n], '{:.1f}')} | |")
        for name, field, fmt in rows:
            lines.append(f"| | | {name} | " + " | ".join(line_rows(rs, d, field, fmt) for rs in (o, n) for d in "><")
                         + " |")
    lines.append("")
    judged = new or old
    for kind, rate, rtt in sets:
        rs = of(runs, kind, judged, rate_bps=rate, rtt_ms=rtt)
        if not rs:
            continue
        frame = median([frame_s(r) for r in rs])
        idle = median([max(r["line_use"][d]["idle_at_file_edge_s"] for d in "><") for r in rs])
        wait = median([max(r["line_use"][d]["ack_wait_longest_s"] or 0 for d in "><") for r in rs])
        lines += [f"- {kind}, {cell(rate, rtt)} (code `{judged}`): no idle stretch at a file boundary longer than one "
                  f"frame's time ({frame:.1f} s): longest {idle:.2f} s, {verdict(idle <= frame)}; no acknowledgement "
                  f"behind more than one data frame: longest wait {wait:.2f} s, {verdict(wait <= frame)}"]
    lines.append("")


def drain_section(runs, lines):
    old, new = old_new(runs, ("drain-small",))
    if old is None:
        return
    r0 = next(r for r in runs if r["kind"] == "drain-small")
    lines += [f"## {r0['files']} small files in one call", "",
              f"{r0['files']} files of the bench's CSV, {r0['size']} to {r0['largest']} bytes (sizes seeded), put into "
              f"A's outbox at once, {cell(r0['rate_bps'], r0['rtt_ms'])}. Data phase: A's first byte after "
              "identification to its last `Файл передан успешно`; the goal: at most "
              f"{GOAL_DRAIN} x the files' zlib -9 bytes (each file alone) at the line rate, plus one round trip. "
              "Per file: the median interval between two of A's `Файл передан успешно` lines in the first and the "
              "last tenth of the call.", "",
              "| code | runs | calls | delivered | bytes | zlib -9 bytes | data phase s | goal s | ratio "
              "| per file, first tenth s | last tenth s |", "|---|---|---|---|---|---|---|---|---|---|---|"]
    for name, code in (("old", old), ("new", new)):
        rs = of(runs, "drain-small", code)
        if not rs:
            lines.append(f"| {name} | 0 | | | | | | | | | |")
            continue
        lines.append(f"| {name} `{code}` | {len(rs)} | {fig([r['calls'] for r in rs], '{:.0f}')} "
                     f"| {fig([r['delivered'] for r in rs], '{:.0f}')} | {fig([r['bytes'] for r in rs], '{:.0f}')} "
                     f"| {fig([r['zlib9'] for r in rs], '{:.0f}')} | {fig([r['data_s'] for r in rs], '{:.1f}')} "
                     f"| {fig([r['goal_s'] for r in rs], '{:.1f}')} "
                     f"| {fig([r['data_s'] / r['goal_s'] for r in rs], '{:.2f}')} "
                     f"| {fig([r['first_tenth_s'] for r in rs], '{:.3f}')} "
                     f"| {fig([r['last_tenth_s'] for r in rs], '{:.3f}')} |")
    rs = of(runs, "drain-small", new or old)
    worst = median([r["data_s"] / r["goal_s"] for r in rs])
    lines += ["", f"- at most {GOAL_DRAIN} x the compressed bytes at the line rate plus a round trip (code "
              f"`{new or old}`): {worst:.2f} x the goal's time, {verdict(worst <= 1)}", ""]


def small_cells_section(runs, lines):
    old, new = old_new(runs, ("small-cells",))
    if old is None:
        return
    keys = sorted({(r["rate_bps"], r["rtt_ms"], r["size"]) for r in runs if r["kind"] == "small-cells"})
    table = sorted({r["size"] for r in runs if r["kind"] == "own" and r.get("mode") == "extended"})
    lines += ["## The rate table's lowest cells with a small file", "",
              "One extended call, one file of random bytes, efficiency = file bytes / data phase / line rate, as in "
              "the rate table. Which sizes each table covers: the rate table's extended runs, files of "
              + (", ".join(str(s) for s in table) if table else "(none joined)") + " bytes (its cells are "
              "shrunk to what the line carries in the run's --max-seconds); this table, "
              + ", ".join(sorted({str(k[2]) for k in keys})) + " bytes; the day above, files of "
              f"{min(s for _, s in payloads.OFFICE_DAY + payloads.BRANCH_DAY)} to "
              f"{max(s for _, s in payloads.OFFICE_DAY + payloads.BRANCH_DAY)} bytes.", "",
              "| line | file bytes | old | new | goal |", "|---|---|---|---|---|"]
    for rate, rtt, size in keys:
        o = of(runs, "small-cells", old, rate_bps=rate, rtt_ms=rtt, size=size)
        n = of(runs, "small-cells", new, rate_bps=rate, rtt_ms=rtt, size=size)
        judged = median([r["of_line"] for r in (n or o)])
        lines.append(f"| {cell(rate, rtt)} | {size} | {fig([r['of_line'] * 100 for r in o], '{:.2f}%')} "
                     f"| {fig([r['of_line'] * 100 for r in n], '{:.2f}%')} "
                     f"| >= {GOAL_OF_LINE * 100:.1f}%: {verdict(judged >= GOAL_OF_LINE)} |")
    lines.append("")


def csv_section(runs, lines):
    rs = [r for r in runs if r["kind"] == "day" and r.get("payload") == "csv"]
    if not rs:
        return
    r = rs[0]
    up, down = r["up_zlib9"] / r["up_bytes"], r["down_zlib9"] / r["down_bytes"]
    lines += ["## CSV: the generator's and a corpus", "",
              "| CSV | bytes | zlib -9, each file alone | joined in one stream |", "|---|---|---|---|",
              f"| the bench's generator: the branch's day, A's files | {r['up_bytes']} | {up * 100:.1f}% "
              f"| {r['up_zlib9_joined'] / r['up_bytes'] * 100:.1f}% |",
              f"| the bench's generator: the branch's day, B's files | {r['down_bytes']} | {down * 100:.1f}% "
              f"| {r['down_zlib9_joined'] / r['down_bytes'] * 100:.1f}% |",
              "| a corpus of real-looking small exports | - | - | - |", "",
              "The corpus row is left for the corpus added to payloads.py on its own branch; the program's rate on "
              "the generator's CSV is in the compressible files' table.", ""]


def section(runs, lines):
    day_section(runs, lines)
    line_use_section(runs, lines)
    drain_section(runs, lines)
    small_cells_section(runs, lines)
    csv_section(runs, lines)
