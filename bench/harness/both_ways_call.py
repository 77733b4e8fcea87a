"""One extended call from A to B with a file in each outbox ("both"), or in
A's alone ("one"): B sends its file for A in A's call, while A sends its own.
Both programs run under strace, as in own_call; A's trace dates the data
phase, from A's first byte after identification to the later of its own
file's last acknowledgement and B's file stored in A's inbox."""
import os

from harness import payloads, procs
from harness.line import Line
from harness.own_call import PROTOCOL_LINE, READY, SENDING, line_counts
from harness.stations import make_pair
from harness.traces import StationTrace, traced

STORED = "Файл успешно принят"
# The extended sender's line once its file's last acknowledgement is in.
OWN_FILE_END = "Окно:"
SENT = "Файл передан успешно"


def stage(root, outbox, name, data):
    """Puts a file into an outbox in one rename, so no scan sees half of it."""
    staged = os.path.join(root, name + ".staged")
    with open(staged, "wb") as f:
        f.write(data)
    os.rename(staged, os.path.join(outbox, name))


def run(build, root, rate_bps, rtt_ms, size, seed, files="both"):
    line = Line(build, root, rate_bps, rtt_ms).start()
    rx = tx = None
    try:
        a, b = make_pair(build, root, line)
        up = payloads.make("random", size, seed)
        down = payloads.make("random", size, seed + 1000) if files == "both" else None
        rx_log, tx_log = os.path.join(root, "rx.strace"), os.path.join(root, "tx.strace")
        rx = procs.Child(traced(b.argv(), rx_log), env=b.env(), stderr_path=os.path.join(root, "rx.err"))
        tx = procs.Child(traced(a.argv(), tx_log), env=a.env(), stderr_path=os.path.join(root, "tx.err"))
        rx_pid = procs.traced_child_pid(rx.popen.pid, "brenko-terminal")
        tx_pid = procs.traced_child_pid(tx.popen.pid, "brenko-terminal")
        for side in (rx, tx):
            if not side.wait_for(READY, 60):
                raise RuntimeError("program did not reach auto-answer:\n" + side.output())
        # B's file first: B never calls (no window), it waits for A's call.
        if down is not None:
            stage(root, b.outbox, "down.bin", down)
        stage(root, a.outbox, "up.bin", up)
        budget = 3 * size / line.rate + 180
        started = tx.wait_for(SENDING, 120)
        if not started:
            raise RuntimeError("no call:\n" + tx.output())
        if not tx.wait_for(SENT, budget, after=started[0]):
            raise RuntimeError("A's file did not go:\n" + tx.output()[-3000:])
        ended = line.wait_for(r"^call \d+ ended", budget)
        dialed = line.wait_for(r'command "ATD', 1)
        if not ended or not dialed:
            raise RuntimeError("the call did not end")
    finally:
        for side, pid in ((tx, locals().get("tx_pid")), (rx, locals().get("rx_pid"))):
            if side:
                side.stop(pid)
        line.stop()
    with open(os.path.join(b.inbox, "up.bin"), "rb") as f:
        if f.read() != up:
            raise RuntimeError("A's file arrived changed")
    if down is not None:
        with open(os.path.join(a.inbox, "down.bin"), "rb") as f:
            if f.read() != down:
                raise RuntimeError("B's file arrived changed")
        if os.listdir(b.outbox):
            raise RuntimeError("B's outbox was not emptied")
    trace = StationTrace(tx_log)
    identified = trace.log_time(PROTOCOL_LINE)
    start = trace.first_port_write(after=identified) if identified else None
    own_end = [t for t, text in trace.log if start and t > start and text.startswith(OWN_FILE_END)]
    stored = [t for t, text in trace.log if start and t > start and text.startswith(STORED)]
    if start is None or not own_end or (down is not None and not stored):
        raise RuntimeError("could not date the data phase from A's trace")
    end = max(own_end[-1], stored[-1] if down is not None else 0)
    counts = line_counts(line.transcript())
    return {
        "files": files, "rate_bps": rate_bps, "rtt_ms": rtt_ms, "size": size,
        "data_s": end - start, "whole_call_s": ended[0] - dialed[0], "calls": counts["calls"], "line": counts,
    }
