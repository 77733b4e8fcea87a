"""The report's figures of a head office's day (hub_day): the time for the
hub to finish it on 1, 2, 4 and 8 lines and on two hosts, the speed-up
against one line, and the hub's processor time and peak resident size."""
from harness.figures import median, median_of, spread, verdict

GOAL_SPEED_UP = 0.9        # times the number of lines
GOAL_FIRST_LINE_KB = 8192  # the hub's peak resident size on one line
GOAL_EXTRA_LINE_KB = 2048  # and for each line more
GOAL_TWO_HOSTS = 1.1       # two hosts of 4 lines against one of 8


def _runs(runs, kind, branches, hosts=1, lines=None, paired=True):
    return [r for r in runs if r["kind"] == kind and r["branches"] == branches and r["hosts"] == hosts
            and (lines is None or r["lines"] == lines) and r.get("paired", False) == paired]


def _settings(runs):
    return sorted({(r["kind"], r["branches"], r["hosts"], r["lines"], r.get("paired", False))
                   for r in runs if r["kind"] in ("hub", "hub-hosts")})


def goal_rows(runs):
    rows = []
    for kind, branches, hosts, lines, paired in _settings(runs):
        if not paired:
            continue  # the goals are a day's after the first, of paired stations
        rs = _runs(runs, kind, branches, hosts, lines)
        day = median_of(rs, "day_s")
        one = median_of(_runs(runs, "hub", branches, 1, 1), "day_s")
        if kind == "hub" and lines > 1 and one:
            speed_up = one / day
            rows.append(f"| {branches} branches: {lines} lines at least {GOAL_SPEED_UP * lines:.1f} x one line "
                        f"| {speed_up:.2f} x ({day:.0f} s against {one:.0f} s) "
                        f"| {verdict(speed_up >= GOAL_SPEED_UP * lines)} |")
        goal_kb = GOAL_FIRST_LINE_KB + GOAL_EXTRA_LINE_KB * (lines - 1)
        peak = median_of(rs, "hub_vmhwm_kb")
        rows.append(f"| {branches} branches, {hosts} host(s) of {lines} line(s): hub peak resident at most "
                    f"{goal_kb} KB a host | {peak:.0f} KB | {verdict(peak <= goal_kb)} |")
        eight = median_of(_runs(runs, "hub", branches, 1, hosts * lines), "day_s")
        if kind == "hub-hosts" and eight:
            rows.append(f"| {branches} branches: {hosts} hosts of {lines} lines within {GOAL_TWO_HOSTS} x one host "
                        f"of {hosts * lines} | {day / eight:.2f} x ({day:.0f} s against {eight:.0f} s) "
                        f"| {verdict(day / eight <= GOAL_TWO_HOSTS)} |")
    return rows


def section(runs, lines):
    settings = _settings(runs)
    if not settings:
        return
    lines += ["## A head office's day", "",
              "Each branch its own program with one station, the hub; each sends 24 KB in three files and gets "
              "16 KB in two, in one extended call the hub places. The hub's lines are one hunt group in modemsim "
              "(33,600 bit/s, 150 ms unless shown); extra lines are set in its lines.opt, and two hosts share the "
              "stations' directories and a lock directory. The day runs from the hub's start to the last file "
              "in; lines used are the hub's modems that carried a call (a hub that drives only its first line "
              "shows 1). Peak resident is the hub's VmHWM (the largest of the hosts'), KB after its resident size once "
              "the day is over. The stations are paired beforehand, as on any day after their first call; an "
              "unpaired call derives the password's key, whose scrypt holds 64 MiB while it runs (a run marked "
              "unpaired).", "",
              "| run | branches | line | day s | speed-up | calls (most to one branch) | lines used | hub CPU s "
              "| CPU s a line used | hub peak KB | hub KB after | branch peak KB | modemsim CPU share |",
              "|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for kind, branches, hosts, n, paired in settings:
        rs = _runs(runs, kind, branches, hosts, n, paired)
        one = median_of(_runs(runs, "hub", branches, 1, 1, paired), "day_s")
        day = median_of(rs, "day_s")
        speed_up = f"{one / day:.2f} x" if one and day else "-"
        name = (f"{hosts} hosts x {n} lines" if hosts > 1 else f"{n} line(s)") + ("" if paired else ", unpaired")
        share = median([r["modemsim_cpu_s"] / r["day_s"] for r in rs])
        lines.append(f"| {name} | {branches} | {rs[0]['rate_bps']} bit/s, {rs[0]['rtt_ms']} ms "
                     f"| {spread([r['day_s'] for r in rs])} | {speed_up} "
                     f"| {median_of(rs, 'calls'):.0f} ({max(r['most_calls_to_a_branch'] for r in rs)}) "
                     f"| {median_of(rs, 'hub_lines_used'):.0f} of {hosts * n} "
                     f"| {spread([r['hub_cpu_s'] for r in rs], '{:.1f}')} "
                     f"| {median([r['hub_cpu_s'] / max(r['hub_lines_used'], 1) for r in rs]):.2f} "
                     f"| {spread([r['hub_vmhwm_kb'] for r in rs])} | {spread([r.get('hub_rss_after_kb') for r in rs])} "
                     f"| {spread([r['branch_vmhwm_kb'] for r in rs])} "
                     f"| {share:.3f} |")
    lines += ["", "Their goals are in the table of goals above.", ""]
