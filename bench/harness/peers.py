"""Other modem protocols over the same modemsim line: ZMODEM (lrzsz) and
C-Kermit. A few AT commands connect the two modems first; then the sending
and receiving programs run with the connected pty as their line."""
import os
import subprocess
import threading
import time

from harness.line import Line
from harness.own_call import random_bytes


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


def zmodem(path, inbox):
    # With no window sz lets seconds of data pile up in the pty at slow
    # rates, its end-of-file handshake times out and it never finishes
    # (seen at 2400 bit/s); a 1 KB window keeps it streaming.
    return ["sz", "-b", "-q", "-w", "1024", path], ["rz", "-b", "-q", "-y"]


def kermit(path, inbox):
    common = "set carrier-watch off, set flow none, fast,"
    return (["kermit", "-Y", "-B", "-q", "-C", f"set line /dev/fd/0, {common} send {path}, quit"],
            ["kermit", "-Y", "-B", "-q", "-C", f"set line /dev/fd/0, {common} receive, quit"])


PROTOCOLS = {"zmodem": zmodem, "kermit": kermit}


def run(build, root, protocol, rate_bps, rtt_ms, size, seed):
    line = Line(build, root, rate_bps, rtt_ms).start()
    inbox = os.path.join(root, "in")
    os.makedirs(inbox)
    name = f"random-{size}.bin"
    path = os.path.join(root, name)
    payload = random_bytes(size, seed)
    with open(path, "wb") as f:
        f.write(payload)
    fds = ()
    tx = rx = None
    try:
        fd_a, fd_b, connected = connect(line)
        fds = (fd_a, fd_b)
        send, receive = PROTOCOLS[protocol](path, inbox)
        budget = 3 * size / line.rate + 120
        with open(os.path.join(root, "rx.err"), "wb") as rx_err, open(os.path.join(root, "tx.err"), "wb") as tx_err:
            rx = subprocess.Popen(receive, cwd=inbox, stdin=fd_b, stdout=fd_b, stderr=rx_err)
            tx = subprocess.Popen(send, cwd=root, stdin=fd_a, stdout=fd_a, stderr=tx_err)
            tx.wait(budget)
            rx.wait(60)
            # Both have ended: the receiver holds the whole file by now.
            done = time.time()
    finally:
        for program in (tx, rx):
            if program and program.poll() is None:
                program.kill()
                program.wait()
        for fd in fds:
            os.close(fd)
        line.stop()
    received = os.path.join(inbox, name)
    if not os.path.exists(received) or open(received, "rb").read() != payload:
        raise RuntimeError(f"{protocol}: the file did not arrive intact (see {root})")
    seconds = done - connected
    return {"protocol": protocol, "rate_bps": rate_bps, "rtt_ms": rtt_ms, "size": size,
            "transfer_s": seconds, "bytes_per_s": size / seconds,
            "of_line": size / seconds / line.rate}
