"""The report's figures of files both ways in one call: the extended call
carrying a file each way beside one carrying a file one way, and the basic
protocol, which needs a call each way, from the rate table's runs."""
from harness.figures import median_of, verdict

GOAL_BOTH_WAYS = 1.05


def _cells(runs):
    return sorted({(r["rate_bps"], r["rtt_ms"], r["size"]) for r in runs if r["kind"] == "bothways"})


def _of(runs, files, rate, rtt, size):
    return [r for r in runs if r["kind"] == "bothways" and r["files"] == files
            and (r["rate_bps"], r["rtt_ms"], r["size"]) == (rate, rtt, size)]


def _basic(runs, rate, rtt, size):
    return [r for r in runs if r["kind"] == "own" and r.get("mode", "basic") == "basic"
            and (r["rate_bps"], r["rtt_ms"], r["size"]) == (rate, rtt, size)]


def goal_rows(runs):
    rows = []
    for rate, rtt, size in _cells(runs):
        both, one = median_of(_of(runs, "both", rate, rtt, size), "data_s"), median_of(_of(runs, "one", rate, rtt, size), "data_s")
        if both is None or one is None:
            continue
        ratio = both / one
        rows.append(f"| a file each way in one call at most {GOAL_BOTH_WAYS} x one way, {rate} bit/s, {rtt} ms "
                    f"| {ratio:.3f} x ({both:.1f} s against {one:.1f} s, {size} bytes each) "
                    f"| {verdict(ratio <= GOAL_BOTH_WAYS)} |")
    return rows


def section(runs, lines):
    keys = _cells(runs)
    if not keys:
        return
    lines += ["## Both directions in one call", "",
              "A calls B; A's outbox holds a file of random bytes for B, and B's outbox one of the same size for A "
              "(\"both\"), or only A's holds one (\"one\"). Data phase from A's trace: A's first byte after the "
              "identification to the later of its own file's last acknowledgement and B's file stored in A's inbox; "
              "the whole call from the dial command to the line's end of call. The basic protocol carries one "
              "direction a call: its figures are the rate table's basic runs of the same file, twice.", "",
              "| bit/s | RTT ms | file bytes | runs | one way, data s | both ways, data s | ratio "
              "| extended: calls, line s | basic: calls, line s |", "|---|---|---|---|---|---|---|---|---|"]
    for rate, rtt, size in keys:
        both, one = _of(runs, "both", rate, rtt, size), _of(runs, "one", rate, rtt, size)
        b, o = median_of(both, "data_s"), median_of(one, "data_s")
        calls = median_of(both, "calls")
        whole = median_of(both, "whole_call_s")
        basic = median_of(_basic(runs, rate, rtt, size), "whole_call_s")
        lines.append(f"| {rate} | {rtt} | {size} | {len(both)}, {len(one)} | {o:.1f} | {b:.1f} "
                     f"| {b / o:.3f} | {calls:.0f}, {whole:.1f} | "
                     + (f"2, {2 * basic:.1f}" if basic is not None else "2, not measured") + " |")
    lines.append("")
