"""One call that drains an outbox of many small files: every file must go in
that one call, and the time per file must not grow with the files already
sent (the call thread's forced scan runs once per delivered file). The files
are `size` bytes each, or of sizes between `size` and `largest`; random
bytes, or the bench's CSV, whose zlib -9 bytes give the data phase a floor."""
import os
import random
import statistics
import zlib

from harness import payloads as kinds
from harness import procs
from harness.line import Line
from harness.own_call import PROTOCOL_LINE, READY, SENT
from harness.traces import StationTrace, traced
from harness.stations import make_pair

NO_MORE = "Больше нет"


def files_sent(log):
    """When A logged each delivered file (the protocol's frames aside)."""
    return [t for t, text in StationTrace(log).log if text.startswith(SENT)]


def data_phase(log):
    """From A's first byte after identification to its last file's "sent" line."""
    trace = StationTrace(log)
    identified = trace.log_time(PROTOCOL_LINE)
    start = trace.first_port_write(after=identified) if identified else None
    sent = [t for t, text in trace.log if text.startswith(SENT)]
    return (start, sent[-1]) if start and sent else (None, None)


def run(build, root, files, size, rate_bps, rtt_ms, largest=None, payload="random"):
    line = Line(build, root, rate_bps, rtt_ms).start()
    rx = tx = None
    rx_pid = tx_pid = None
    try:
        a, b = make_pair(build, root, line)
        staged = os.path.join(root, "staged")
        os.makedirs(staged)
        payloads = {}
        sizes = random.Random(files)
        for i in range(files):
            name = f"small-{i:05d}.bin"
            payloads[name] = kinds.make(payload, sizes.randint(size, largest) if largest else size, i)
            with open(os.path.join(staged, name), "wb") as f:
                f.write(payloads[name])
        rx_log, tx_log = os.path.join(root, "rx.strace"), os.path.join(root, "tx.strace")
        rx = procs.Child(traced(b.argv(), rx_log), env=b.env())
        tx = procs.Child(traced(a.argv(), tx_log), env=a.env())
        rx_pid = procs.traced_child_pid(rx.popen.pid, "brenko-terminal")
        tx_pid = procs.traced_child_pid(tx.popen.pid, "brenko-terminal")
        for side in (rx, tx):
            if not side.wait_for(READY, 60):
                raise RuntimeError("program did not reach auto-answer:\n" + side.output())
        for name in payloads:
            os.rename(os.path.join(staged, name), os.path.join(a.outbox, name))
        if not line.wait_for(r"^call \d+ ended", 60 + files * 3):
            raise RuntimeError("the call did not end:\n" + tx.output()[-2000:])
        tx_rss, rx_rss = procs.peak_rss_kb(tx_pid), procs.peak_rss_kb(rx_pid)
    finally:
        for side, pid in ((tx, tx_pid), (rx, rx_pid)):
            if side:
                side.stop(pid)
        line.stop()
    calls = sum(1 for _, text in line.transcript() if "connected" in text and text.startswith("call"))
    delivered = sum(1 for name, data in payloads.items()
                    if os.path.exists(os.path.join(b.inbox, name))
                    and open(os.path.join(b.inbox, name), "rb").read() == data)
    left = len(os.listdir(a.outbox))
    heads = files_sent(tx_log)
    gaps = [y - x for x, y in zip(heads, heads[1:])]
    tenth = max(1, len(gaps) // 10)
    start, end = data_phase(tx_log)
    packed = sum(len(zlib.compress(data, 9)) for data in payloads.values())
    return {"files": files, "size": size, "largest": largest, "payload": payload, "rate_bps": rate_bps,
            "rtt_ms": rtt_ms, "bytes": sum(len(data) for data in payloads.values()), "zlib9": packed,
            "data_s": end - start if start else None,
            "goal_s": 1.25 * packed / (rate_bps // 10) + rtt_ms / 1000,
            "calls": calls, "delivered": delivered, "left_in_outbox": left,
            "headers": len(heads), "seconds": heads[-1] - heads[0] if heads else None,
            "per_file_s": statistics.median(gaps) if gaps else None,
            "first_tenth_s": statistics.median(gaps[:tenth]) if gaps else None,
            "last_tenth_s": statistics.median(gaps[-tenth:]) if gaps else None,
            "tx_rss_kb": tx_rss, "rx_rss_kb": rx_rss}
