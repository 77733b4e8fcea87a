"""Other modem protocols over the same modemsim line: ZMODEM (lrzsz) and
C-Kermit. A few AT commands connect the two modems first; then the sending
and receiving programs run with the connected pty as their line."""
import os
import subprocess
import threading
import time

from harness import payloads, procs
from harness.line import Line
from harness.own_call import line_counts
from harness.traces import busiest_fd, traced, writes

# ZMODEM's ZFIN header, as rz writes it when the sender has ended the session.
ZFIN = b"**\x18B08"
# The headers that begin the data: ZMODEM's ZDATA (binary, CRC-16 or
# CRC-32), Kermit's D packet (its type after mark, length and sequence).
ZDATA = (b"*\x18A\x0a", b"*\x18C\x0a")
KERMIT_DATA = 3, ord("D")


def starts_data(head):
    return head.startswith(ZDATA) or (len(head) > KERMIT_DATA[0] and head[0] == 1
                                      and head[KERMIT_DATA[0]] == KERMIT_DATA[1])


def open_modem(path):
    return os.open(path, os.O_RDWR | os.O_NOCTTY)


def read_until(fd, marker, timeout):
    """Reads byte by byte up to and including the line that holds marker, so
    that no data byte after it is taken from the program that follows."""
    seen = b""
    deadline = time.time() + timeout
    os.set_blocking(fd, False)
    try:
        while time.time() < deadline:
            try:
                byte = os.read(fd, 1)
            except BlockingIOError:
                time.sleep(0.002)
                continue
            if not byte:
                break
            seen += byte
            if marker in seen and seen.endswith(b"\n"):
                return seen
    finally:
        os.set_blocking(fd, True)
    raise RuntimeError(f"modem said {seen!r}, not {marker!r}")


def connect(line, timeout=60):
    """Dials B from A; returns (fd A, fd B, time of CONNECT at A)."""
    fd_b = open_modem(line.modem_b)
    os.write(fd_b, b"ATS0=1\r")
    read_until(fd_b, b"OK", 10)
    fd_a = open_modem(line.modem_a)
    answered = {}
    waiter = threading.Thread(target=lambda: answered.setdefault("b", read_until(fd_b, b"CONNECT", timeout)))
    waiter.start()
    os.write(fd_a, b"ATDT1002\r")
    read_until(fd_a, b"CONNECT", timeout)
    connected = time.time()
    waiter.join()
    if "b" not in answered:
        raise RuntimeError("B did not answer")
    return fd_a, fd_b, connected


def zmodem(path, inbox, rate):
    # sz's window: about 8 s of the line. With none, sz lets more data queue
    # in the pty than the receiver's 10 s time-out covers at slow rates, and
    # at 2400 bit/s its end-of-file exchange never completed; a window much
    # smaller than that holds it back at long round trips.
    window = max(1024, rate * 8 // 1024 * 1024)
    return ["sz", "-b", "-q", "-w", str(window), path], ["rz", "-b", "-q", "-y"]


def kermit(path, inbox, rate):
    common = "set carrier-watch off, set flow none, fast,"
    return (["kermit", "-Y", "-B", "-q", "-C", f"set line /dev/fd/0, {common} send {path}, quit"],
            ["kermit", "-Y", "-B", "-q", "-C", f"set line /dev/fd/0, {common} receive, quit"])


PROTOCOLS = {"zmodem": zmodem, "kermit": kermit}


def data_phase(tx_log, rx_log, one_way_s):
    """From the sender's first data packet on the line to the moment the
    receiver's last write into the file could be known to the sender (one
    way later). Their file header exchange comes before it."""
    tx, rx = writes(tx_log), writes(rx_log)
    line_fd = busiest_fd(tx)
    file_fd = busiest_fd(rx)
    start = next((w.time for w in tx if w.fd == line_fd and starts_data(w.head)), None)
    stored = [w.time for w in rx if w.fd == file_fd]
    if start is None or not stored:
        return None, None, 0
    zfins = sum(1 for w in rx if w.head.startswith(ZFIN))
    return start, stored[-1] + one_way_s, zfins


UNFINISHED = "the sender had not finished"


def budget_seconds(size, rate_bytes):
    """How long the sender may take before the run counts as failed."""
    return 3 * size / rate_bytes + 120


def run(build, root, protocol, rate_bps, rtt_ms, size, seed, payload="random", faults=()):
    line = Line(build, root, rate_bps, rtt_ms, extra=faults).start()
    inbox = os.path.join(root, "in")
    os.makedirs(inbox)
    name = f"{payload}-{size}.bin"
    path = os.path.join(root, name)
    kind, payload = payload, payloads.make(payload, size, seed)
    size = len(payload)
    with open(path, "wb") as f:
        f.write(payload)
    tx_log, rx_log = os.path.join(root, "tx.strace"), os.path.join(root, "rx.strace")
    fds = ()
    tx = rx = None
    try:
        fd_a, fd_b, connected = connect(line)
        fds = (fd_a, fd_b)
        send, receive = PROTOCOLS[protocol](path, inbox, line.rate)
        budget = budget_seconds(size, line.rate)
        with open(os.path.join(root, "rx.err"), "wb") as rx_err, open(os.path.join(root, "tx.err"), "wb") as tx_err:
            # Each tracer and its program in a group of their own, ended together.
            rx = subprocess.Popen(traced(receive, rx_log, shown=8), cwd=inbox, stdin=fd_b, stdout=fd_b,
                                  stderr=rx_err, start_new_session=True)
            tx = subprocess.Popen(traced(send, tx_log, shown=8), cwd=root, stdin=fd_a, stdout=fd_a,
                                  stderr=tx_err, start_new_session=True)
            try:
                tx.wait(budget)
            except subprocess.TimeoutExpired:
                raise RuntimeError(f"{protocol}: {UNFINISHED} after {budget:.0f} s") from None
            sender_done = time.time()
            rx.wait(60)
            # Both have ended: the receiver holds the whole file by now.
            done = time.time()
    finally:
        for program in (tx, rx):
            if program:
                procs.end_group(program.pid)
                program.wait()
        for fd in fds:
            os.close(fd)
        # The closed devices hang up (&D2), so the transcript counts the call's bytes.
        if fds:
            line.wait_for(r"^call \d+ ended", 10)
        line.stop()
    received = os.path.join(inbox, name)
    if not os.path.exists(received) or open(received, "rb").read() != payload:
        raise RuntimeError(f"{protocol}: the file did not arrive intact (see {root})")
    start, end, zfins = data_phase(tx_log, rx_log, rtt_ms / 2000)
    if start is None:
        raise RuntimeError(f"{protocol}: could not date the data phase from the traces (see {root})")
    seconds = end - start
    session = done - connected
    return {"protocol": protocol, "payload": kind, "faults": list(faults),
            "rate_bps": rate_bps, "rtt_ms": rtt_ms, "size": size,
            "data_s": seconds, "bytes_per_s": size / seconds, "of_line": size / seconds / line.rate,
            "session_s": session, "session_of_line": size / session / line.rate,
            "setup_s": start - connected, "close_s": done - end,
            "receiver_after_sender_s": done - sender_done, "zfin_writes": zfins,
            "line": line_counts(line.transcript())}
