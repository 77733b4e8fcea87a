"""One call of ours: station A's brenko-terminal delivers a file to station
B's over modemsim. Both programs run under strace, tracing only their
write() calls (seccomp filter), which dates the first data frame leaving A
and the FRAME_OK acknowledgement leaving B."""
import os
import re
import time

from harness import procs
from harness.line import Line
from harness.stations import make_pair

READY = "Ждущий режим..."
SENDING = "Прередача файлов..."
SENT = "Файл передан успешно"
FAILED = "Файл передан неудачно"

WRITE = re.compile(r'^(\d+)\s+(\d+\.\d+) write\(\d+, "((?:\\x[0-9a-f]{2})*)"(?:\.\.\.)?, (\d+)')


def block_limit(rate_bytes, rtt_s):
    """Data bytes per second of a stop-and-wait exchange of this protocol:
    246 bytes per 10 ms pause, 256-byte frame, 2-byte ack and round trip."""
    return 246 / (0.010 + 256 / rate_bytes + 2 / rate_bytes + rtt_s)


def traced(argv, log):
    return ["strace", "-f", "--seccomp-bpf", "-qq", "-ttt", "-xx", "-s", "2",
            "-e", "trace=write", "-e", "signal=none", "-o", log, "--", *argv]


def writes(log):
    """[(time, first bytes, count)] of every write() in a strace log."""
    out = []
    with open(log, errors="replace") as f:
        for line in f:
            m = WRITE.match(line)
            if m:
                head = bytes(int(x, 16) for x in m.group(3).split("\\x")[1:])
                out.append((float(m.group(2)), head, int(m.group(4))))
    return out


def first_data_frame(log):
    for stamp, head, count in writes(log):
        if count == 256 and len(head) >= 2 and head[1] == 15:
            return stamp
    return None


def frame_ok_ack(log):
    stamps = [s for s, head, count in writes(log) if count == 2 and head == b"\x0c\x41"]
    return stamps[-1] if stamps else None


def predicted_seconds(size, rate_bytes, rtt_s):
    return size / block_limit(rate_bytes, rtt_s)


def run(build, root, rate_bps, rtt_ms, size, seed):
    """One measured call; a dict of its figures (raises when it failed)."""
    line = Line(build, root, rate_bps, rtt_ms).start()
    rx = tx = None
    try:
        a, b = make_pair(build, root, line)
        name = f"random-{size}.bin"
        payload = random_bytes(size, seed)
        staged = os.path.join(root, name)
        with open(staged, "wb") as f:
            f.write(payload)
        rx_log, tx_log = os.path.join(root, "rx.strace"), os.path.join(root, "tx.strace")
        rx = procs.Child(traced(b.argv(), rx_log), env=b.env(), stderr_path=os.path.join(root, "rx.err"))
        tx = procs.Child(traced(a.argv(), tx_log), env=a.env(), stderr_path=os.path.join(root, "tx.err"))
        rx_pid = procs.traced_child_pid(rx.popen.pid, "brenko-terminal")
        tx_pid = procs.traced_child_pid(tx.popen.pid, "brenko-terminal")
        if not rx_pid or not tx_pid:
            raise RuntimeError("strace did not start brenko-terminal")
        for side in (rx, tx):
            if not side.wait_for(READY, 60):
                raise RuntimeError("program did not reach auto-answer:\n" + side.output())
        # Renamed in whole, so no scan ever sees half a file.
        os.rename(staged, os.path.join(a.outbox, name))
        budget = 3 * predicted_seconds(size, line.rate, rtt_ms / 1000) + 120
        started = tx.wait_for(SENDING, 120)
        if not started:
            raise RuntimeError("no call:\n" + tx.output())
        cpu0 = {p: procs.cpu_ticks(p) for p in (tx_pid, rx_pid)}
        done = tx.wait_for([SENT, FAILED], budget, after=started[0])
        cpu1 = {p: procs.cpu_ticks(p) for p in (tx_pid, rx_pid)}
        if not done or FAILED in done[2]:
            raise RuntimeError("transfer failed:\n" + tx.output())
        ended = line.wait_for(r"^call \d+ ended", 60)
        dialed = line.wait_for(r'command "ATD', 1)
        connected = line.wait_for(r"^call \d+: connected", 1)
        rss = {p: procs.peak_rss_kb(p) for p in (tx_pid, rx_pid)}
    finally:
        for side, pid in ((tx, locals().get("tx_pid")), (rx, locals().get("rx_pid"))):
            if side:
                side.stop(pid)
        line.stop()
    with open(os.path.join(b.inbox, name), "rb") as f:
        if f.read() != payload:
            raise RuntimeError("the delivered file differs from the one sent")
    first = first_data_frame(tx_log)
    ok = frame_ok_ack(rx_log)
    if first is None or ok is None or not ended or not dialed:
        raise RuntimeError("could not date the transfer from the traces")
    # FRAME_OK reaches A one way and two bytes later than B writes it.
    transfer_end = ok + rtt_ms / 2000 + 2 / line.rate
    transfer = transfer_end - first
    whole = ended[0] - dialed[0]
    limit = block_limit(line.rate, rtt_ms / 1000)
    bps = size / transfer
    span = done[1] - started[1]
    return {
        "rate_bps": rate_bps, "rtt_ms": rtt_ms, "size": size,
        "transfer_s": transfer, "bytes_per_s": bps,
        "of_line": bps / line.rate, "of_limit": bps / limit, "limit_bps": limit,
        "whole_call_s": whole, "outside_s": whole - transfer,
        "dial_to_connect_s": connected[0] - dialed[0] if connected else None,
        "connect_to_data_s": first - connected[0] if connected else None,
        "ok_to_hangup_s": ended[0] - transfer_end,
        "tx_cpu_s": sum(cpu1[tx_pid]) - sum(cpu0[tx_pid]),
        "rx_cpu_s": sum(cpu1[rx_pid]) - sum(cpu0[rx_pid]),
        "cpu_span_s": span,
        "tx_rss_kb": rss[tx_pid], "rx_rss_kb": rss[rx_pid],
    }


def random_bytes(size, seed):
    import random
    return random.Random(seed).randbytes(size)
