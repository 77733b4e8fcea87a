"""bench/run: plans the measurements, runs them side by side (each run has a
line, stations and files of its own), and writes the report."""
import argparse
import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from harness import (both_ways_call, day_call, drain_call, hub_day, own_call, password_key, payloads,  # noqa: E402
                     peers, report, resident, scan, tcp_call, wine_call)

RATES = [2400, 9600, 14400, 28800, 33600, 57600]
RTTS = [0, 40, 150, 300]
MODES = ["basic", "extended"]
MB = 1 << 20
SCALING_SIZES = [10_000, 100_000, MB, 10 * MB]
# Line faults, each at two rates, on one line; the same seeds for every protocol.
FAULT_LINE = (33600, 150)
FAULTS = [("--corrupt", "1e-5"), ("--corrupt", "1e-4"),
          ("--drop", "1e-5", "--burst", "16"), ("--drop", "1e-4", "--burst", "16")]
FAULT_PROTOCOLS = ["extended", "zmodem"]
# Compressible files, every rate at a modem's usual round trip.
COMPRESS_RTT = 150
COMPRESS_PAYLOADS = ["csv", "gpl"]
# Calls between an extended station and a basic one, each way.
MIXED_LINE = (33600, 40)
MIXED = [("extended", "basic"), ("basic", "extended")]
# The secure call beside the plain extended one (secure=off): the rate
# table's file in a few of its cells, kept apart from its extended runs
# (kind "secure"); the identification of every mode beside them (the
# paired call too: two stations paired beforehand), with a
# small file, since it does not depend on the file's size.
SECURE_CELLS = [(57600, 0), (57600, 150), (33600, 0), (33600, 150), (9600, 150)]
SECURE_MODES = ["extended", "plain"]
HANDSHAKE_MODES = ["basic", "plain", "paired", "extended"]
HANDSHAKE_SIZE = 20_000
# The Windows build under Wine calling a Linux station, and a Linux station
# on the same line for the same receiver's view.
WINE_LINES = [(33600, 40), (57600, 150)]
# Files both ways in one extended call, beside one way on the same line.
BOTH_WAYS_LINES = [(33600, 150)]
# A's modem through ser2net (RFC 2217 on loopback) beside its local pty.
RFC2217_LINE = (33600, 150)
# A branch's day (day_call): the rate table's corners, in one extended call
# ("day") and in the basic protocol's two ("day-basic"); files of random
# bytes each way at the lowest rate ("bothways-low"), where a frame is
# seconds of line; many small files in one call ("drain-small"); the rate
# table's lowest cells with a small file ("small-cells"). The day goes twice:
# as the stations' first call, and as their later one (met: one call with a
# small file before it, not counted). None is in the smoke.
DAY_LINES = [(33600, 150), (2400, 0), (57600, 300), (9600, 40)]
BOTHWAYS_LOW_LINE = (2400, 0)
BOTHWAYS_LOW_UP = [("up-1.bin", 6_000), ("up-2.bin", 6_000)]
BOTHWAYS_LOW_DOWN = [("down-1.bin", 6_000), ("down-2.bin", 6_000)]
DRAIN_SMALL = dict(files=1000, size=100, largest=4000, payload="csv", rate_bps=33600, rtt_ms=150)
SMALL_CELLS = [(2400, 150), (2400, 0)]
SMALL_CELL_SIZE = 60_000
# Their results keep the code they measured: a later run of other code is
# shown beside them, not in their place.
BY_CODE = ("day", "day-basic", "bothways-low", "drain-small", "small-cells", "hub", "hub-hosts")
# A head office's day (hub_day): the hub with 1, 2, 4 and 8 lines, and two
# hosts of 4 lines each on one station set. Hundreds of programs each: run
# only when --only names them, one at a time (--jobs 1), for honest figures.
HUB_LINE = (33600, 150)
HUB_LINES = [1, 2, 4, 8]
HUB_HOSTS = (2, 4)
HUB_KINDS = ("hub", "hub-hosts")
# One large file over TCP on loopback (tcp_call), the stations' directories
# on the disk and on tmpfs: run only when --only names it, one at a time.
TCP_SIZE = 50 * MB
TCP_FILE_SYSTEMS = ("disk", "tmpfs")


def parse(argv):
    p = argparse.ArgumentParser(prog="bench/run", description=__doc__)
    p.add_argument("--build")
    p.add_argument("--out", help="where REPORT.md and transfer.png go (default: bench/)")
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--jobs", type=int, default=min(os.cpu_count(), 12))
    p.add_argument("--size", type=int, default=MB, help="file of the rate and latency table")
    p.add_argument("--max-seconds", type=float, default=0,
                   help="shrink that file where it would take longer at the full line rate (0: never)")
    p.add_argument("--scaling-max-seconds", type=float, default=0,
                   help="leave out scaling sizes whose transfer would take longer (0: none)")
    p.add_argument("--idle-seconds", type=float, default=60)
    p.add_argument("--smoke", action="store_true", help="a short run of everything (well under 2 minutes)")
    p.add_argument("--only", help="run only these kinds "
                   "(own,zmodem,kermit,fault,compress,mixed,wine,scaling,drain,idle,scan,secure,handshake,key,bothways,"
                   "rfc2217,day,day-basic,bothways-low,drain-small,small-cells; "
                   "hub,hub-hosts only when named here)")
    p.add_argument("--branches", type=int, default=300, help="branches of the hub's day (300)")
    p.add_argument("--hub-lines", default=",".join(map(str, HUB_LINES)),
                   help="the hub's lines, one run each, comma-separated (1,2,4,8)")
    p.add_argument("--modes", default=",".join(MODES),
                   help="our protocols in the rate table (basic,extended,plain)")
    p.add_argument("--rates", help="bit/s of the rate table, comma-separated (default: all)")
    p.add_argument("--rtts", help="round trips of the rate table in ms, comma-separated (default: all)")
    p.add_argument("--windows-build", help="the windows preset's build tree, for the Wine runs "
                   "(default: build/windows beside --build)")
    p.add_argument("--report-only", metavar="RESULTS", nargs="+",
                   help="write the report from results.json files (their runs joined), measure nothing")
    return p.parse_args(argv)


def matrix_size(args, rate_bps, rtt_ms, factor=1):
    """The file of one cell, the same for every protocol: --size, or what
    the line carries in --max-seconds (times `factor` for files that
    compress) where that is less."""
    if not args.max_seconds:
        return args.size
    return min(args.size, max(int(rate_bps // 10 * args.max_seconds * factor) // 1000 * 1000, 2000))


def own_seconds(size, rate, rtt, mode):
    return own_call.predicted_seconds(size, rate // 10, rtt / 1000, mode) + 25


def plan(args):
    """[(kind, parameters, predicted seconds)] of every run."""
    jobs = []
    modes = args.modes.split(",")
    if args.smoke:
        rates, rtts, runs = [33600], [0], 1
    else:
        rates = [int(r) for r in args.rates.split(",")] if args.rates else RATES
        rtts = [int(r) for r in args.rtts.split(",")] if args.rtts else RTTS
        runs = args.runs
    for rate in rates:
        for rtt in rtts:
            size = 3000 if args.smoke else matrix_size(args, rate, rtt)
            for run in range(runs):
                for mode in modes:
                    jobs.append(("own", dict(mode=mode, rate_bps=rate, rtt_ms=rtt, size=size, seed=run),
                                 own_seconds(size, rate, rtt, mode)))
                for proto in peers.PROTOCOLS:
                    jobs.append((proto, dict(protocol=proto, rate_bps=rate, rtt_ms=rtt, size=size, seed=run),
                                 size / (rate // 10) * 1.3 + 40))
    rate, rtt = (33600, 0) if args.smoke else FAULT_LINE
    size = 3000 if args.smoke else matrix_size(args, rate, rtt)
    faults = [("--corrupt", "1e-3")] if args.smoke else FAULTS
    for fault in faults:
        for run in range(1 if args.smoke else args.runs):
            seed = ("--seed", str(7 + run))
            for proto in FAULT_PROTOCOLS:
                jobs.append(("fault", dict(protocol=proto, rate_bps=rate, rtt_ms=rtt, size=size, seed=run,
                                           faults=fault + seed), size / (rate // 10) * 2 + 60))
    for rate in rates:
        for payload in COMPRESS_PAYLOADS:
            size = 20_000 if args.smoke else matrix_size(args, rate, COMPRESS_RTT, factor=3)
            for run in range(1 if args.smoke else args.runs):
                jobs.append(("compress", dict(mode="extended", payload=payload, rate_bps=rate,
                                              rtt_ms=0 if args.smoke else COMPRESS_RTT, size=size, seed=run),
                             own_seconds(size, rate, COMPRESS_RTT, "extended")))
    rate, rtt = MIXED_LINE
    for mode, rx_mode in MIXED:
        size = 3000 if args.smoke else 200_000
        for run in range(1 if args.smoke else args.runs):
            jobs.append(("mixed", dict(mode=mode, rx_mode=rx_mode, rate_bps=rate, rtt_ms=rtt, size=size, seed=run),
                         own_seconds(size, rate, rtt, "basic")))
    for rate, rtt in WINE_LINES[:1] if args.smoke else WINE_LINES:
        size = 3000 if args.smoke else matrix_size(args, rate, rtt)
        for run in range(1 if args.smoke else args.runs):
            jobs.append(("wine", dict(sender="wine", rate_bps=rate, rtt_ms=rtt, size=size, seed=run),
                         size / (rate // 10) + 120))
            jobs.append(("wine", dict(sender="linux", rate_bps=rate, rtt_ms=rtt, size=size, seed=run),
                         own_seconds(size, rate, rtt, "extended")))
    for rate, rtt in SECURE_CELLS[:1] if args.smoke else SECURE_CELLS:
        size = 3000 if args.smoke else matrix_size(args, rate, rtt)
        for run in range(runs):
            for mode in SECURE_MODES:
                jobs.append(("secure", dict(mode=mode, rate_bps=rate, rtt_ms=rtt, size=size, seed=run),
                             own_seconds(size, rate, rtt, mode)))
            for mode in HANDSHAKE_MODES:
                jobs.append(("handshake", dict(mode=mode, rate_bps=rate, rtt_ms=rtt, size=HANDSHAKE_SIZE, seed=run),
                             own_seconds(HANDSHAKE_SIZE, rate, rtt, mode)))
    for rate, rtt in [(33600, 0)] if args.smoke else BOTH_WAYS_LINES:
        size = 3000 if args.smoke else matrix_size(args, rate, rtt)
        for run in range(1 if args.smoke else args.runs):
            for files in ("both", "one"):
                jobs.append(("bothways", dict(rate_bps=rate, rtt_ms=rtt, size=size, seed=run, files=files),
                             own_seconds(size, rate, rtt, "extended")))
    # Left out of the smoke: a call each way of reaching the modem would add
    # half a minute to it.
    if not args.smoke:
        rate, rtt = RFC2217_LINE
        size = matrix_size(args, rate, rtt)
        for run in range(args.runs):
            for via in ("pty", "rfc2217"):
                jobs.append(("rfc2217", dict(mode="extended", via=via, rate_bps=rate, rtt_ms=rtt, size=size, seed=run),
                             own_seconds(size, rate, rtt, "extended")))
    if not args.smoke:
        for size in SCALING_SIZES:
            seconds = own_call.predicted_seconds(size, 3360, 0.040)
            if args.scaling_max_seconds and seconds > args.scaling_max_seconds:
                continue
            for run in range(runs):
                jobs.append(("scaling", dict(mode="basic", rate_bps=33600, rtt_ms=40, size=size, seed=100 + run),
                             seconds + 25))
    if not args.smoke:
        jobs += day_jobs(args)
    drain_files = 5 if args.smoke else 1000
    for run in range(1 if args.smoke else args.runs):
        jobs.append(("drain", dict(files=drain_files, size=100, rate_bps=33600, rtt_ms=0), drain_files * 0.3 + 30))
    idle = 3 if args.smoke else args.idle_seconds
    for interval in (1, 0):
        for run in range(runs):
            jobs.append(("idle", dict(check_interval=interval, seconds=idle), idle + 15))
    if args.only:
        jobs += hub_jobs(args)
        jobs += [("tcp", dict(size=TCP_SIZE, fs=fs, seed=run), 120)
                 for run in range(args.runs) for fs in TCP_FILE_SYSTEMS]
        jobs = [job for job in jobs if job[0] in args.only.split(",")]
    if not os.path.exists(os.path.join(windows_build(args), "terminal.exe")):
        if any(job[0] == "wine" for job in jobs):
            print(f"bench: no Wine runs: {windows_build(args)} has no terminal.exe (cmake --build --preset windows)",
                  flush=True)
        jobs = [job for job in jobs if job[0] != "wine"]
    jobs.sort(key=lambda job: -job[2])  # the longest first packs the runs best
    return jobs


def day_jobs(args):
    """The runs of the kinds a branch's day is measured with."""
    jobs = []
    day_bytes = sum(size for _, size in payloads.BRANCH_DAY + payloads.OFFICE_DAY)
    for run in range(args.runs):
        for rate, rtt in DAY_LINES:
            for met in (False, True):
                jobs.append(("day", dict(mode="extended", rate_bps=rate, rtt_ms=rtt, seed=run, met=met),
                             day_bytes / 4 / (rate // 10) + (60 if met else 40)))
            jobs.append(("day-basic", dict(mode="basic", rate_bps=rate, rtt_ms=rtt, seed=run),
                         own_seconds(day_bytes, rate, rtt, "basic") + 60))
        rate, rtt = BOTHWAYS_LOW_LINE
        jobs.append(("bothways-low", dict(mode="extended", payload="random", rate_bps=rate, rtt_ms=rtt, seed=run,
                                          up=BOTHWAYS_LOW_UP, down=BOTHWAYS_LOW_DOWN),
                     sum(size for _, size in BOTHWAYS_LOW_UP) / (rate // 10) + 40))
        jobs.append(("drain-small", dict(DRAIN_SMALL), DRAIN_SMALL["files"] * 0.5 + 60))
        for rate, rtt in SMALL_CELLS:
            jobs.append(("small-cells", dict(mode="extended", rate_bps=rate, rtt_ms=rtt, size=SMALL_CELL_SIZE, seed=run),
                         own_seconds(SMALL_CELL_SIZE, rate, rtt, "extended")))
    return jobs


def hub_jobs(args):
    """The hub's days, each predicted at 20 s a call on each of its lines."""
    rate, rtt = HUB_LINE
    jobs = []
    for run in range(args.runs):
        for lines in [int(n) for n in args.hub_lines.split(",")]:
            jobs.append(("hub", dict(branches=args.branches, lines=lines, rate_bps=rate, rtt_ms=rtt, seed=run),
                         args.branches * 20 / lines + 60))
        hosts, lines = HUB_HOSTS
        jobs.append(("hub-hosts", dict(branches=args.branches, lines=lines, hosts=hosts, rate_bps=rate, rtt_ms=rtt,
                                       seed=run), args.branches * 20 / (hosts * lines) + 60))
    return jobs


def execute(args, job, scratch):
    kind, params, _ = job
    root = tempfile.mkdtemp(prefix=f"{kind}-", dir=scratch)
    if kind in ("own", "scaling", "compress", "mixed", "secure", "handshake", "rfc2217"):
        result = own_call.run(args.build, root, **params)
    elif kind == "wine":
        params = dict(params)
        if params.pop("sender") == "wine":
            result = wine_call.run(args.build, root, windows_build=windows_build(args),
                                   source_dir=SOURCE_DIR, **params)
        else:
            result = own_call.run(args.build, root, mode="extended", **params)
            result["sender"] = "linux"
    elif kind == "fault":
        params = dict(params)
        proto = params.pop("protocol")
        if proto in peers.PROTOCOLS:
            result = peers.run(args.build, root, proto, **params)
        else:
            result = own_call.run(args.build, root, mode=proto, **params)
        result["protocol"] = proto
    elif kind == "bothways":
        result = both_ways_call.run(args.build, root, **params)
    elif kind in ("day", "day-basic", "bothways-low"):
        result = day_call.run(args.build, root, **params)
    elif kind == "small-cells":
        result = own_call.run(args.build, root, **params)
    elif kind in ("drain", "drain-small"):
        result = drain_call.run(args.build, root, **params)
        if result["calls"] != 1 or result["left_in_outbox"] or result["delivered"] != params["files"]:
            raise RuntimeError(f"the outbox did not drain intact in one call: {result}")
    elif kind in HUB_KINDS:
        result = hub_day.run(args.build, root, **params)
    elif kind == "tcp":
        result = tcp_call.run(args.build, root, **params)
    elif kind == "idle":
        result = resident.run(args.build, root, **params)
    else:
        result = peers.run(args.build, root, **params)
    shutil.rmtree(root, ignore_errors=True)
    return result


SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def windows_build(args):
    return args.windows_build or os.path.join(SOURCE_DIR, "build", "windows")


def machine():
    model = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return {"cores": os.cpu_count(), "cpu": model, "kernel": os.uname().release,
            "load": os.getloadavg()}


def source(results):
    """What the report says of one joined run."""
    return {"command": results["command"], "started": results["started"], "finished": results["finished"],
            "load": (results["machine_before"]["load"][0], results["machine_after"]["load"][0]),
            "jobs": results["args"]["jobs"]}


def save(out, results, name):
    """The figures so far: a long run that dies keeps what it measured."""
    with open(os.path.join(out, name + ".tmp"), "w") as f:
        json.dump(results, f, indent=1)
    os.replace(os.path.join(out, name + ".tmp"), os.path.join(out, name))


def run_kind(run):
    if run["kind"] in ("own", "scaling", "secure", "handshake"):
        return run["kind"] + ":" + run.get("mode", "basic")
    if run["kind"] in BY_CODE:
        return run["kind"] + "@" + run.get("code", "")
    return run["kind"]


def code_version():
    """The commit the programs were built from, "-dirty" with changes on top."""
    try:
        return subprocess.run(["git", "-C", SOURCE_DIR, "describe", "--always", "--dirty"], capture_output=True,
                              text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def load(path):
    with open(path) as f:
        return json.load(f)


def main(argv):
    args = parse(argv[1:])
    out = args.out or (tempfile.mkdtemp(prefix="bench-smoke-") if args.smoke
                       else os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    os.makedirs(out, exist_ok=True)
    if args.report_only:
        results = load(args.report_only[0])
        results["sources"] = [source(results)]
        for more in args.report_only[1:]:
            extra = load(more)
            results["sources"].append(source(extra))
            # A later file's kinds (our calls by protocol) replace the earlier
            # files' runs of those kinds.
            kinds = {run_kind(r) for r in extra["runs"]}
            results["runs"] = [r for r in results["runs"] if run_kind(r) not in kinds] + extra["runs"]
            for figures in ("scan", "key"):
                if extra.get(figures):
                    results[figures] = extra[figures]
            results["failures"] += extra["failures"]
            results["command"] += "; " + extra["command"]
        report.write(out, results)
        return 0
    scratch = tempfile.mkdtemp(prefix="brenko-bench-")
    code = code_version()
    results = {"args": vars(args), "command": "bench/run " + shlex.join(argv[3:]), "code": code,
               "machine_before": machine(), "started": time.strftime("%Y-%m-%d %H:%M:%S %Z"),
               "runs": [], "failures": []}
    # The scan figures are processor-bound: measured before the line runs start.
    results["scan"] = [] if args.only and "scan" not in args.only.split(",") else \
        [scan.run(args.build, os.path.join(scratch, f"scan{i}"), quick=args.smoke)
         for i in range(1 if args.smoke else args.runs)]
    results["key"] = [] if args.only and "key" not in args.only.split(",") else \
        [password_key.run(args.build, os.path.join(scratch, f"key{i}")) for i in range(1 if args.smoke else args.runs)]
    jobs = plan(args)
    if jobs:
        print(f"bench: {len(jobs)} runs, {args.jobs} at a time; longest about {jobs[0][2]:.0f} s", flush=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {pool.submit(execute, args, job, scratch): job for job in jobs}
        for done in concurrent.futures.as_completed(futures):
            kind, params, _ = futures[done]
            try:
                results["runs"].append({"kind": kind, "code": code, **done.result()})
                print(f"bench: done {kind} {params}", flush=True)
                save(out, results, "results.partial.json")
            except Exception:
                results["failures"].append({"kind": kind, "params": params, "error": traceback.format_exc()})
                print(f"bench: FAILED {kind} {params}\n{traceback.format_exc()}", flush=True)
    results["machine_after"] = machine()
    results["finished"] = time.strftime("%Y-%m-%d %H:%M:%S %Z")
    save(out, results, "results.json")
    if os.path.exists(os.path.join(out, "results.partial.json")):
        os.remove(os.path.join(out, "results.partial.json"))
    report.write(out, results)
    if results["failures"]:
        print(f"bench: the failed runs' files are kept in {scratch}", flush=True)
    else:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"bench: wrote {os.path.join(out, 'REPORT.md')}", flush=True)
    return 1 if results["failures"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
