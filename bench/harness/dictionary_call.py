"""The day of small exports (payloads.small_exports) in one call from A to B
over modemsim, B of this build or of an earlier one (`rx_build`: a program
without the call dictionary, so the files go each in a stream of its own):
every file compared byte for byte, the bytes A put on the line and the data
phase (A's first write after its protocol line to its last file's window
line). Run by hand:

  python3 -m harness.dictionary_call BUILD [EARLIER_BUILD] > results.json
"""
import json
import os
import sys
import tempfile

from harness import payloads, procs
from harness.line import Line
from harness.own_call import PROTOCOL_LINE, READY, line_counts, term_log
from harness.stations import make_pair
from harness.traces import StationTrace, traced

WINDOW = "Окно:"
LINES = [(33600, 150), (2400, 0)]


def run(build, root, rate_bps, rtt_ms, rx_build=None):
    files = payloads.small_exports()
    line = Line(build, root, rate_bps, rtt_ms).start()
    rx = tx = rx_pid = tx_pid = None
    try:
        a, b = make_pair(build, root, line)
        b.build = rx_build or build
        staged = os.path.join(root, "staged")
        os.makedirs(staged)
        for name, data in files:
            with open(os.path.join(staged, name), "wb") as f:
                f.write(data)
        tx_log = os.path.join(root, "tx.strace")
        rx = procs.Child(b.argv(), env=b.env())
        tx = procs.Child(traced(a.argv(), tx_log), env=a.env())
        tx_pid = procs.traced_child_pid(tx.popen.pid, "brenko-terminal")
        for side in (rx, tx):
            if not side.wait_for(READY, 60):
                raise RuntimeError("program did not reach auto-answer:\n" + side.output())
        for name, _ in files:
            os.rename(os.path.join(staged, name), os.path.join(a.outbox, name))
        raw = sum(len(data) for _, data in files)
        if not line.wait_for(r"^call \d+ ended", 120 + raw / (rate_bps / 10)):
            raise RuntimeError("the call did not end:\n" + tx.output()[-2000:])
    finally:
        for side, pid in ((tx, tx_pid), (rx, rx_pid)):
            if side:
                side.stop(pid)
        line.stop()
    for name, data in files:
        with open(os.path.join(b.inbox, name), "rb") as f:
            if f.read() != data:
                raise RuntimeError(f"{name} arrived other than it went")
    trace = StationTrace(tx_log)
    start = trace.first_port_write(after=trace.log_time(PROTOCOL_LINE))
    end = [t for t, text in trace.log if text.startswith(WINDOW)][-1]
    counts = line_counts(line.transcript())
    return {"rate_bps": rate_bps, "rtt_ms": rtt_ms, "earlier_receiver": bool(rx_build), "files": len(files),
            "file_bytes": raw, "a_to_b": counts["a_to_b"], "calls": counts["calls"], "data_s": end - start,
            "times_line": raw / (end - start) / (rate_bps / 10),
            "compressed_files": term_log(a).count("сжатие: да")}


def main(argv):
    build, earlier = argv[1], argv[2] if len(argv) > 2 else None
    runs = []
    for rate, rtt in LINES:
        for rx_build in ([None, earlier] if earlier else [None]):
            runs.append(run(build, tempfile.mkdtemp(prefix="brenko-dict-"), rate, rtt, rx_build))
    json.dump(runs, sys.stdout, indent=1)


if __name__ == "__main__":
    main(sys.argv)
