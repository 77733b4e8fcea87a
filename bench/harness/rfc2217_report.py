"""The report's figures of a modem reached over the network: the extended
call with station A's modem behind ser2net (RFC 2217 on loopback) beside
the same call with A on its local pty, B on its pty in both."""
from harness.figures import median_of, spread, verdict

GOAL_POINTS = 0.5


def _cells(runs):
    return sorted({(r["rate_bps"], r["rtt_ms"], r["size"]) for r in runs if r["kind"] == "rfc2217"})


def _of(runs, via, rate, rtt, size):
    return [r for r in runs if r["kind"] == "rfc2217" and r["via"] == via
            and (r["rate_bps"], r["rtt_ms"], r["size"]) == (rate, rtt, size)]


def _points(runs, rate, rtt, size):
    """(local pty, RFC 2217) medians of the data phase's share of the line, in points."""
    pty, net = (median_of(_of(runs, via, rate, rtt, size), "of_line") for via in ("pty", "rfc2217"))
    return (None, None) if pty is None or net is None else (pty * 100, net * 100)


def goal_rows(runs):
    rows = []
    for rate, rtt, size in _cells(runs):
        pty, net = _points(runs, rate, rtt, size)
        if pty is None:
            continue
        rows.append(f"| over RFC 2217 (ser2net) within {GOAL_POINTS} points of a local port, {rate} bit/s, {rtt} ms "
                    f"| {net:.2f}% against {pty:.2f}% ({net - pty:+.2f} points, {size} bytes) "
                    f"| {verdict(abs(net - pty) <= GOAL_POINTS)} |")
    return rows


def section(runs, lines):
    keys = _cells(runs)
    if not keys:
        return
    lines += ["## A modem over the network (RFC 2217)", "",
              "One extended call, A to B, a file of random bytes. A's COM1 is `rfc2217://127.0.0.1:PORT`, Debian's "
              "ser2net (`accepter: telnet(rfc2217),tcp,127.0.0.1,PORT`, `connector: serialdev,MODEM,57600n81,local`) "
              "serving A's modemsim pty; beside it the same call with A's COM1 the pty itself. B opens its pty in both. "
              "Data phase and share of the line as in the rate table (A's trace follows its send() calls too where "
              "its port is the network's). Medians, the range in brackets.", "",
              "| bit/s | RTT ms | file bytes | runs | local pty | RFC 2217 | difference, points | whole call s, pty / RFC 2217 |",
              "|---|---|---|---|---|---|---|---|"]
    for rate, rtt, size in keys:
        pty, net = _of(runs, "pty", rate, rtt, size), _of(runs, "rfc2217", rate, rtt, size)
        p, n = _points(runs, rate, rtt, size)
        diff = f"{n - p:+.2f}" if p is not None else "-"
        lines.append(f"| {rate} | {rtt} | {size} | {len(pty)}, {len(net)} "
                     f"| {spread([r['of_line'] * 100 for r in pty], '{:.2f}%')} "
                     f"| {spread([r['of_line'] * 100 for r in net], '{:.2f}%')} | {diff} "
                     f"| {spread([r['whole_call_s'] for r in pty], '{:.1f}')} / "
                     f"{spread([r['whole_call_s'] for r in net], '{:.1f}')} |")
    lines.append("")
