"""A head office's day: N branches, each its own brenko-terminal with one
station (the hub), and a hub host (or two sharing one station set) that
dials every branch on each of its lines. Every branch sends a few small
exports and gets a few back, in one extended call. The hub's lines are
modemsim modems in one hunt group (the hub's number); the hub's extra lines
are set in lines.opt beside its config.bin, and two hosts share their
stations' inbox and outbox directories and a station lock directory
(program.opt stationLockDir=). The stations are paired beforehand, as on
any day after their first call (unpaired, every call derives the password's
key: scrypt's 64 MiB while it runs, in the peak resident). The figures: how long the hub took for the
whole day, its processor time and its peak resident size (VmHWM), and which
of its lines carried calls (a hub that does not drive its extra lines yet
shows only its first)."""
import concurrent.futures
import os
import re
import subprocess
import time

from harness import payloads, procs
from harness.day_call import check_delivered, stage
from harness.line import Line
from harness.own_call import READY
from harness.stations import PASSWORD, Station

HUB_NUMBER = "2000"
# The branch's exports and the office's answer: 24 KB up, 16 KB down.
BRANCH_FILES = [("kassa.csv", 4_000), ("prihod.csv", 8_000), ("sklad.csv", 12_000)]
OFFICE_FILES = [("ceny.csv", 6_000), ("zakaz.csv", 10_000)]
# brenko-config runs for the set-up, side by side.
SETUP_WORKERS = 8
CONNECTED = re.compile(r"^call \d+: connected (\S+) -> (\S+)")


def branch_number(i):
    return str(3001 + i)


def crlf(lines):
    return "".join(line + "\r\n" for line in lines)


class HubLine(Line):
    """modemsim with the hub's lines (one hunt group) and a modem per branch."""

    def __init__(self, build, root, rate_bps, rtt_ms, hub_modems, branch_modems):
        super().__init__(build, root, rate_bps, rtt_ms)
        self.argv = [os.path.join(build, "modemsim"),
                     *[arg for path in hub_modems for arg in ("--modem", f"{path}={HUB_NUMBER}")],
                     *[arg for i, path in enumerate(branch_modems) for arg in ("--modem", f"{path}={branch_number(i)}")],
                     "--rate", str(self.rate), "--latency", str(rtt_ms // 2),
                     "--connect-speed", str(rate_bps), "--log", self.log]


class Hub(Station):
    """A hub host: COM1..COMn on its lines, COM2.. in lines.opt."""

    def __init__(self, build, root, name, line_paths, lock_dir=None):
        self.line_paths = line_paths
        super().__init__(build, root, name, line_paths[0])
        with open(os.path.join(self.xdg, "brenko-terminal", "ports"), "w") as f:
            f.write("".join(f"COM{k + 1}={path}\n" for k, path in enumerate(line_paths)))
        if len(line_paths) > 1:
            with open(os.path.join(self.prog, "lines.opt"), "w", newline="") as f:
                f.write(crlf(f"COM{k + 1}\tuse=both" for k in range(1, len(line_paths))))
        if lock_dir:
            with open(os.path.join(self.prog, "program.opt"), "w", newline="") as f:
                f.write(crlf([f"stationLockDir={lock_dir}"]))

    def set_up_hub(self, branches, boxes):
        self.config("key", stdin=b"\n")
        for field, value in (("portName", "COM1"), ("checkInterval", 1), ("answerRings", 1),
                             ("dialAttempts", 3), ("retryPause", 0), ("keepLog", 1)):
            self.config("set", field, str(value))
        for i in range(branches):
            inbox, outbox = boxes[i]
            self.config("station", "add", f"name=BR{i + 1}", f"inboxDir={inbox}", f"outboxDir={outbox}",
                        f"phone={branch_number(i)}", f"login=br{i + 1}", f"password={PASSWORD}",
                        "window=00:00-24:00")


def set_up_branch(build, root, i):
    branch = Station(build, root, f"br{i + 1}", os.path.join(root, f"br{i + 1}", "modem"))
    # The branch never calls: its window for the hub never opens.
    branch.set_up(1, "HUB", branch.inbox, branch.outbox, HUB_NUMBER, None, login=f"br{i + 1}")
    return branch


def pair(branch, hubs):
    """The branch and every hub host share a pair key, as after their first
    call: the day's calls then rest on it, not on the password's key."""
    secret = os.path.join(branch.home, "pair.key")
    with open(secret, "wb") as out:
        subprocess.run([os.path.join(branch.build, "brenko-config"), "--dir", branch.prog, "pair", "export", "1"],
                       env=branch.env(), stdout=out, stderr=subprocess.PIPE, check=True)
    for hub in hubs:
        hub.config("pair", "import", secret)
    os.remove(secret)


def box_dirs(root, branches):
    """The hub's (inbox, outbox) of each branch: shared by every hub host."""
    boxes = []
    for i in range(branches):
        pair = tuple(os.path.join(root, "office", side, f"br{i + 1}") for side in ("in", "out"))
        for d in pair:
            os.makedirs(d, exist_ok=True)
        boxes.append(pair)
    return boxes


def files_in(directory):
    """The files a box holds, without the program's own (.brenko-partial)."""
    return sorted(name for name in os.listdir(directory) if not name.startswith("."))


def day_done(branches, boxes, up, down):
    """True once every branch's files are in and both sides' outboxes are empty."""
    for branch, (inbox, outbox) in zip(branches, boxes):
        if files_in(outbox) or files_in(branch.outbox):
            return False
        if len(files_in(inbox)) < len(up) or len(files_in(branch.inbox)) < len(down):
            return False
    return True


def call_figures(transcript, hub_names):
    """Connected calls, the hub modems that carried them, calls per branch."""
    per_branch, lines_used = {}, set()
    for _, text in transcript:
        m = CONNECTED.match(text)
        if not m:
            continue
        caller, callee = m.groups()
        hub_side, branch_side = (caller, callee) if caller.split("/")[0] == HUB_NUMBER else (callee, caller)
        if hub_side.split("/")[0] == HUB_NUMBER:
            lines_used.add(hub_side)
            per_branch[branch_side] = per_branch.get(branch_side, 0) + 1
    busy = sum(1 for _, text in transcript if re.match(r"^call \d+ ended \(BUSY\)", text))
    return {"calls": sum(per_branch.values()), "branches_called": len(per_branch),
            "most_calls_to_a_branch": max(per_branch.values(), default=0),
            "hub_lines_used": len(lines_used & set(hub_names)), "busy": busy}


def run(build, root, branches, lines, hosts=1, rate_bps=33600, rtt_ms=150, seed=0, paired=True):
    hub_paths = [[os.path.join(root, f"hub{h + 1}", f"line{k + 1}") for k in range(lines)] for h in range(hosts)]
    branch_paths = [os.path.join(root, f"br{i + 1}", "modem") for i in range(branches)]
    total_lines = lines * hosts
    hub_names = [HUB_NUMBER] if total_lines == 1 else [f"{HUB_NUMBER}/{k + 1}" for k in range(total_lines)]
    for path in branch_paths + [p for host in hub_paths for p in host]:
        os.makedirs(os.path.dirname(path), exist_ok=True)
    started = time.time()
    line = HubLine(build, root, rate_bps, rtt_ms, [p for host in hub_paths for p in host], branch_paths).start()
    line_start_s = time.time() - started
    boxes = box_dirs(root, branches)
    lock_dir = os.path.join(root, "office", "locks") if hosts > 1 else None
    if lock_dir:
        os.makedirs(lock_dir, exist_ok=True)
    children, hub_children = [], []
    try:
        set_up_started = time.time()
        with concurrent.futures.ThreadPoolExecutor(SETUP_WORKERS) as pool:
            stations = list(pool.map(lambda i: set_up_branch(build, root, i), range(branches)))
            hubs = [Hub(build, root, f"hub{h + 1}", hub_paths[h], lock_dir) for h in range(hosts)]
            list(pool.map(lambda hub: hub.set_up_hub(branches, boxes), hubs))
        # One hub's pairs.key is written by one brenko-config at a time.
        if paired:
            for station in stations:
                pair(station, hubs)
        set_up_s = time.time() - set_up_started
        for station in stations:
            children.append(procs.Child(station.argv(), env=station.env()))
        for child in children:
            if not child.wait_for(READY, 120):
                raise RuntimeError("a branch did not reach auto-answer:\n" + child.output())
        up = {i: payloads.day_files("csv", BRANCH_FILES, seed * 10_000 + i) for i in range(branches)}
        down = {i: payloads.day_files("csv", OFFICE_FILES, seed * 10_000 + 5_000 + i) for i in range(branches)}
        for i, station in enumerate(stations):
            stage(station.home, station.outbox, up[i])
            stage(os.path.dirname(boxes[i][1]), boxes[i][1], down[i])
        line_cpu0 = sum(procs.cpu_ticks(line.popen.pid))
        day_started = time.time()
        for hub in hubs:
            hub_children.append(procs.Child(hub.argv(), env=hub.env(),
                                            stderr_path=os.path.join(hub.home, "stderr")))
        budget = branches * 60 / total_lines + 300
        while not day_done(stations, boxes, BRANCH_FILES, OFFICE_FILES):
            if time.time() - day_started > budget:
                raise RuntimeError(f"the day did not end in {budget:.0f} s")
            for child in hub_children:
                if child.popen.poll() is not None:
                    raise RuntimeError("a hub ended:\n" + child.output()[-3000:])
            time.sleep(0.5)
        day_s = time.time() - day_started
        hub_figures = [{"cpu_s": sum(procs.cpu_ticks(c.popen.pid)), "vmhwm_kb": procs.peak_rss_kb(c.popen.pid),
                        "rss_after_kb": procs.rss_kb(c.popen.pid)} for c in hub_children]
        hub_rss_after_kb = max(h["rss_after_kb"] for h in hub_figures)
        line_cpu_s = sum(procs.cpu_ticks(line.popen.pid)) - line_cpu0
        # A branch beside the hub: the same program with one station and one call.
        branch_vmhwm_kb = max(procs.peak_rss_kb(c.popen.pid) for c in children)
    finally:
        for child in hub_children + children:
            child.stop()
        line.stop()
    for i, station in enumerate(stations):
        check_delivered(up[i], boxes[i][0], station.outbox)
        check_delivered(down[i], station.inbox, boxes[i][1])
        # A file delivered twice would stand beside the first under a name of its own.
        for inbox, files in ((boxes[i][0], up[i]), (station.inbox, down[i])):
            if files_in(inbox) != sorted(files):
                raise RuntimeError(f"{inbox} holds {files_in(inbox)}, not {sorted(files)}")
    result = {"branches": branches, "lines": lines, "hosts": hosts, "rate_bps": rate_bps, "rtt_ms": rtt_ms,
              "paired": paired, "hub_rss_after_kb": hub_rss_after_kb,
              "day_s": day_s, "hubs": hub_figures,
              "hub_cpu_s": sum(h["cpu_s"] for h in hub_figures),
              "hub_vmhwm_kb": max(h["vmhwm_kb"] for h in hub_figures), "branch_vmhwm_kb": branch_vmhwm_kb,
              "modemsim_cpu_s": line_cpu_s, "modemsim_start_s": line_start_s, "set_up_s": set_up_s,
              "up_bytes": sum(len(d) for files in up.values() for d in files.values()),
              "down_bytes": sum(len(d) for files in down.values() for d in files.values())}
    result.update(call_figures(line.transcript(), hub_names))
    return result
