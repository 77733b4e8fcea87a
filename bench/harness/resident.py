"""An idle brenko-terminal: in auto-answer on a modemsim line, its check
timer scanning one station's empty outbox and inbox, for a fixed time."""
import os
import time

from harness import procs
from harness.line import Line
from harness.own_call import READY
from harness.stations import make_pair


def run(build, root, check_interval, seconds):
    line = Line(build, root, 33600, 0).start()
    child = None
    try:
        a, _ = make_pair(build, root, line, check_interval=check_interval)
        child = procs.Child(a.argv(), env=a.env())
        if not child.wait_for(READY, 60):
            raise RuntimeError("program did not reach auto-answer:\n" + child.output())
        pid = child.popen.pid
        time.sleep(2)  # past the modem set-up commands
        ns0, t0, ticks0 = procs.cpu_ns(pid), time.time(), procs.cpu_ticks(pid)
        time.sleep(seconds)
        ns1, t1, ticks1 = procs.cpu_ns(pid), time.time(), procs.cpu_ticks(pid)
        rss = procs.peak_rss_kb(pid)
    finally:
        if child:
            child.stop()
        line.stop()
    return {"check_interval": check_interval, "seconds": t1 - t0,
            "cpu_s": (ns1 - ns0) / 1e9, "core_share": (ns1 - ns0) / 1e9 / (t1 - t0),
            "user_s": ticks1[0] - ticks0[0], "sys_s": ticks1[1] - ticks0[1], "rss_kb": rss}
