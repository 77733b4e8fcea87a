"""The secure call's part of REPORT.md: the secure call beside the plain
extended one (secure=off) and the basic protocol, in the cells of the
"secure" and "handshake" runs. Every figure is built from the runs."""
import statistics

from harness.figures import BASIC_FRAME, GOAL_CPU_RATE, GOAL_CPU_SHARE, cell, median, spread, verdict

# What the seal adds to a full data frame on the line: the tag beside the
# frame's 12-byte header, its CRC-32 and the sender's largest data.
TAG_BYTES = 16
FRAME_BYTES = 12 + 4
FRAME_DATA = 4096
# Timing slack of the efficiency comparison, in points of the line rate.
SLACK_POINTS = 0.1
# What the resident size may keep of one derivation of the password's key.
KEY_RSS_SLACK_KB = 1024
EXTENDED = "расширенный"


def tag_share():
    """The share of a full sealed frame that is its tag."""
    return TAG_BYTES / (FRAME_DATA + FRAME_BYTES + TAG_BYTES)


def runs_of(runs, kind, mode, rate=None, rtt=None):
    return [r for r in runs if r["kind"] == kind and r.get("mode") == mode
            and rate in (None, r["rate_bps"]) and rtt in (None, r["rtt_ms"])]


def secure_cells(runs):
    return sorted({(r["rate_bps"], r["rtt_ms"]) for r in runs if r["kind"] in ("secure", "handshake")})


def of_line(runs, mode, rate, rtt):
    return median([r["of_line"] for r in runs_of(runs, "secure", mode, rate, rtt)])


def identification(runs, mode, rate, rtt):
    """Median seconds from the hello to the data phase: the handshake runs
    (small files, side by side), else the calls with the rate table's file."""
    for kind in ("handshake", "secure", "own"):
        value = median([r.get("handshake_s") for r in runs_of(runs, kind, mode, rate, rtt)])
        if value is not None:
            return value
    return None


def frame_time(rate):
    return BASIC_FRAME / (rate // 10)


def agreement_extra(runs):
    """[(plain extended minus basic identification seconds, frame time, cell)]."""
    out = []
    for rate, rtt in secure_cells(runs):
        plain, basic = identification(runs, "plain", rate, rtt), identification(runs, "basic", rate, rtt)
        if plain is not None and basic is not None:
            out.append((plain - basic, frame_time(rate), (rate, rtt)))
    return out


def paired_extra(runs):
    """[(paired secure minus plain extended identification seconds, frame time, cell)]."""
    out = []
    for rate, rtt in secure_cells(runs):
        paired, plain = identification(runs, "paired", rate, rtt), identification(runs, "plain", rate, rtt)
        if paired is not None and plain is not None:
            out.append((paired - plain, frame_time(rate), (rate, rtt)))
    return out


def secure_extra(runs):
    """[(secure minus plain identification seconds, cell)]."""
    out = []
    for rate, rtt in secure_cells(runs):
        secure, plain = identification(runs, "extended", rate, rtt), identification(runs, "plain", rate, rtt)
        if secure is not None and plain is not None:
            out.append((secure - plain, (rate, rtt)))
    return out


def key_ms(results):
    """One derivation of the call's key on this machine (password_key_bench), ms."""
    meds = [k["password_key"]["median_us"] for k in results.get("key", []) if "password_key" in k]
    return statistics.median(meds) / 1000 if meds else None


def key_rss(results):
    """The resident size around one derivation at the program's cost, kB:
    (before, peak, after), medians over the key runs; None without them."""
    rss = [k["rss_kb"] for k in results.get("key", []) if "rss_kb" in k]
    if not rss:
        return None
    return tuple(statistics.median(r[f] for r in rss) for f in ("before", "peak", "after"))


def key_row(results):
    """The goals table's row of the password key's memory ([] without it)."""
    rss = key_rss(results)
    if not rss:
        return []
    before, peak, after = rss
    key = key_ms(results)
    older = [k["password_key_older"]["median_us"] for k in results.get("key", []) if "password_key_older" in k]
    return [f"| the password's key (scrypt N = 2^16, r = 8, p = 2, 64 MiB): its memory only during the derivation, "
            f"the resident size after it within {KEY_RSS_SLACK_KB} KB of before | before {before:.0f} KB, peak "
            f"{peak:.0f} KB, after {after:.0f} KB"
            + (f"; one derivation {key:.0f} ms" if key else "")
            + (f" (the older cost, 1 MiB: {statistics.median(older) / 1000:.0f} ms)" if older else "")
            + f" | {verdict(after - before <= KEY_RSS_SLACK_KB)} |"]


def cells_text(n):
    return f"{n} cell" + ("s" if n != 1 else "")


def cpu_share(r, side):
    return r[side + "_cpu_s"] / r["cpu_span_s"] if r.get("cpu_span_s") else None


def goal_rows(results):
    """The goals table's rows of the secure call ([] without its runs)."""
    runs = results["runs"]
    rows = []
    agreed = agreement_extra(runs)
    if agreed:
        worst = max(agreed, key=lambda e: e[0] / e[1])
        rows.append(f"| the extended agreement adds at most one frame time ({BASIC_FRAME} bytes at the line rate) "
                    f"a call: plain extended (secure=off) against basic identification | worst "
                    f"{worst[0] * 1000:+.0f} ms against a frame time of {worst[1] * 1000:.0f} ms at {cell(*worst[2])}; "
                    f"{cells_text(len(agreed))} | {verdict(all(e <= f for e, f, _ in agreed))} |")
    paired = paired_extra(runs)
    if paired:
        worst = max(paired, key=lambda e: e[0] / e[1])
        rows.append(f"| pairing adds at most one frame time ({BASIC_FRAME} bytes at the line rate) a call: a call of "
                    f"two paired stations (under the pair key, agreeing the next: its 32 random bytes in the "
                    f"answerer's handshake message, pairs.key written on both sides, the caller's proof) against the "
                    f"plain extended one (secure=off), so the whole secure call but the password's derivations | "
                    f"worst {worst[0] * 1000:+.0f} ms against a frame time of {worst[1] * 1000:.0f} ms at "
                    f"{cell(*worst[2])}; {cells_text(len(paired))} | {verdict(all(e <= f for e, f, _ in paired))} |")
    extra = secure_extra(runs)
    if extra:
        low, high = min(extra), max(extra)
        key = key_ms(results)
        rows.append(f"| first secure call: its identification beyond the plain extended one, in a row of its own "
                    f"because it is the key's cost by design, not the agreement's: the password's derivation (at least "
                    f"100 ms) on the answerer, then on the caller; the handshake's two messages ride in the password frames "
                    f"the basic identification has anyway, and the caller's proof adds one small frame | "
                    f"{low[0] * 1000:+.0f} ms at "
                    f"{cell(*low[1])} to {high[0] * 1000:+.0f} ms at {cell(*high[1])}"
                    + (f"; one derivation {key:.0f} ms here, two {2 * key:.0f} ms" if key else "")
                    + " | by design |")
    diffs = [(of_line(runs, "plain", *k) - of_line(runs, "extended", *k), k) for k in secure_cells(runs)
             if of_line(runs, "plain", *k) is not None and of_line(runs, "extended", *k) is not None]
    if diffs:
        worst = max(diffs)
        bound = tag_share() * 100 + SLACK_POINTS
        rows.append(f"| secure call's efficiency: no more below the plain extended call than its tag "
                    f"({TAG_BYTES} of a full frame's {FRAME_DATA + FRAME_BYTES + TAG_BYTES} bytes: "
                    f"{tag_share() * 100:.2f}%, with {SLACK_POINTS} point of slack) | plain minus secure "
                    f"{min(diffs)[0] * 100:+.2f} to {worst[0] * 100:+.2f} points over {cells_text(len(diffs))} (largest at "
                    f"{cell(*worst[1])}) | {verdict(worst[0] * 100 <= bound)} |")
    fast = {mode: [r for r in runs_of(runs, "secure", mode, GOAL_CPU_RATE) if r.get("cpu_span_s")]
            for mode in ("extended", "plain")}
    if fast["extended"]:
        busiest = {mode: max(max(cpu_share(r, "tx"), cpu_share(r, "rx")) for r in rs) for mode, rs in fast.items() if rs}
        rows.append(f"| secure call's stations under {GOAL_CPU_SHARE * 100:.0f}% of one core at {GOAL_CPU_RATE} bit/s "
                    f"| busiest station {busiest['extended'] * 100:.2f}%"
                    + (f" (plain extended {busiest['plain'] * 100:.2f}%)" if "plain" in busiest else "")
                    + f" | {verdict(busiest['extended'] < GOAL_CPU_SHARE)} |")
    return rows + key_row(results)


def derives_password_key(r):
    """A first secure call measured with its resident size after the call:
    its peak is the password key's derivation (64 MiB, while it lasts)."""
    return r.get("secure") and r.get("mode") == "extended" and r.get("tx_rss_after_kb") is not None


def resident_kb(r, side):
    """What a station keeps: its peak, or, in a call that derived the
    password's key, its resident size after the call."""
    return r[side + "_rss_after_kb"] if derives_password_key(r) else r[side + "_rss_kb"]


def rss_text(runs):
    """Each station's largest RSS in the secure call's runs, or None."""
    calls = [r for r in runs if r["kind"] in ("secure", "handshake")]
    if not calls:
        return None
    largest = {side: max(resident_kb(r, side) for r in calls) for side in ("tx", "rx")}
    text = (f"in the {len(calls)} secure, paired, plain and basic calls of the secure call's section: caller A "
            f"{largest['tx'] / 1024:.1f} MB, answerer B {largest['rx'] / 1024:.1f} MB")
    first = [r for r in calls if derives_password_key(r)]
    if first:
        peak = max(max(r["tx_rss_kb"], r["rx_rss_kb"]) for r in first)
        text += (f" (the {len(first)} first secure calls after the call; their peak, during the password key's "
                 f"derivation, up to {peak / 1024:.1f} MB: the key's row)")
    return text


def unchecked_extended(r):
    """An extended call measured before the harness checked whether it was a
    secure one: its figures are those of the program's key at the time."""
    return "secure" not in r and EXTENDED in r.get("tx_protocol", []) + r.get("rx_protocol", [])


def section(results, lines):
    runs = results["runs"]
    keys = secure_cells(runs)
    if not keys:
        return
    key = key_ms(results)
    lines += ["## Secure call", "",
              "The stations' default (`secure=auto`) makes every extended call between two of our stations a secure "
              "call: a Noise handshake from the password's key (scrypt) in the password frames, then every extended "
              "frame sealed with a 16-byte tag. \"Plain\" is the same extended call with `secure=off` for the far "
              "station on both sides (`brenko-config station edit 1 secure=off`). Every call is checked: both "
              "term.logs say `Протокол: расширенный`, and `Вызов защищен` in each secure call and in no plain one. "
              "Random files of the rate table's size; efficiency, processor time and RSS as in the tables above "
              "(share of one core: user + system over the transfer). Identification: hello to the data phase, "
              "medians of calls with a small file, the modes side by side: basic, plain, \"secure\" (the first secure "
              "call of two stations, which pairs them under the password's key) and \"paired\" (two stations "
              "paired beforehand with `brenko-config pair export` and `pair import`, so the call runs under their "
              "pair key and agrees the next, as every call after the first does).", ""]
    lines += [f"The tag is {TAG_BYTES} bytes of a full data frame's {FRAME_DATA + FRAME_BYTES + TAG_BYTES} on the "
              f"line ({FRAME_DATA} data, {FRAME_BYTES} header and CRC), {tag_share() * 100:.2f}% of it: the plain "
              f"call can reach {FRAME_DATA / (FRAME_DATA + FRAME_BYTES) * 100:.2f}% of the line rate, the secure one "
              f"{FRAME_DATA / (FRAME_DATA + FRAME_BYTES + TAG_BYTES) * 100:.2f}%."
              + (f" One derivation of the key takes {key:.0f} ms on this machine (`bench/password_key_bench`); "
                 "in the first call the answerer derives its key when the caller's handshake message is in, the "
                 "caller when the answer names the key, so that call waits for both; a paired call derives none." if key else ""), "",
              "The rate table's extended column keeps its own runs (secure calls too, with the table's files); its "
              "figure for each cell is beside this section's secure call.", "",
              "| bit/s | RTT ms | file bytes | runs plain / secure | plain | secure | plain - secure points "
              "| rate table's extended "
              "| secure CPU A / B | plain CPU A / B | secure RSS KB A / B | plain RSS KB A / B "
              "| identification s plain / secure / basic | secure - plain ms | paired s | paired - plain ms |",
              "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for rate, rtt in keys:
        rs = {mode: runs_of(runs, "secure", mode, rate, rtt) for mode in ("plain", "extended")}
        plain, secure = of_line(runs, "plain", rate, rtt), of_line(runs, "extended", rate, rtt)
        ident = {mode: identification(runs, mode, rate, rtt) for mode in ("plain", "extended", "basic")}
        sizes = sorted({r["size"] for m in rs.values() for r in m})
        points = f"{(plain - secure) * 100:+.2f}" if plain is not None and secure is not None else "-"
        beyond = (f"{(ident['extended'] - ident['plain']) * 1000:+.0f}"
                  if ident["extended"] is not None and ident["plain"] is not None else "-")
        paired = identification(runs, "paired", rate, rtt)
        paired_text = (f"{paired:.3f} | " + (f"{(paired - ident['plain']) * 1000:+.0f}" if ident["plain"] is not None
                                             else "-")) if paired is not None else "- | -"
        lines.append(
            f"| {rate} | {rtt} | {', '.join(map(str, sizes)) or '-'} | {len(rs['plain'])} / {len(rs['extended'])} "
            f"| {spread([r['of_line'] * 100 for r in rs['plain']], '{:.2f}%')} "
            f"| {spread([r['of_line'] * 100 for r in rs['extended']], '{:.2f}%')} "
            f"| {points} | {spread([r['of_line'] * 100 for r in runs_of(runs, 'own', 'extended', rate, rtt)], '{:.2f}%')} | "
            + " | ".join(f"{spread([cpu_share(r, 'tx') * 100 for r in rs[m] if r.get('cpu_span_s')], '{:.2f}%')} / "
                         f"{spread([cpu_share(r, 'rx') * 100 for r in rs[m] if r.get('cpu_span_s')], '{:.2f}%')}"
                         for m in ("extended", "plain"))
            + " | " + " | ".join(f"{spread([r['tx_rss_kb'] for r in rs[m]], '{:.0f}')} / "
                                 f"{spread([r['rx_rss_kb'] for r in rs[m]], '{:.0f}')}" for m in ("extended", "plain"))
            + " | " + " / ".join(f"{v:.3f}" if v is not None else "-" for v in ident.values())
            + f" | {beyond} | {paired_text} |")
    lines.append("")
