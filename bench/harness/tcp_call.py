"""One call over TCP on loopback: station A's brenko-terminal delivers one
large file to station B's TCP listener, neither with a modem (each one's
COM1 names a device that is not there, so A calls over TCP alone). The
first, secure call between them, which pairs them (tcpPairing=1 at B).
Their directories are on `fs`: "disk" (the bench's scratch directory) or
"tmpfs" (/dev/shm), the one factor varied to see what the file system
costs. Figures: the data phase (A's "Прередача файлов..." to its "Файл
передан успешно"), the call from its identification, each station's processor seconds over
the call and its peak resident size (VmHWM), and the same size through
tcp_parts_bench: the hash, the cipher and the CRC on one core."""
import hashlib
import os
import random
import shutil
import socket
import subprocess
import tempfile
import time

from harness import procs
from harness.stations import Station

READY = "Ждущий режим..."
SENDING = "Прередача файлов..."
SENT = "Файл передан успешно"
CONNECTED = "Идентификация..."


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write_file(path, size, seed):
    rng = random.Random(seed)
    block = rng.randbytes(1 << 20)
    with open(path, "wb") as f:
        for i in range(size >> 20):
            f.write(block[i % 7:] + block[:i % 7])
        f.write(block[:size & ((1 << 20) - 1)])


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def parts(build, size):
    out = subprocess.run([os.path.join(build, "tcp_parts_bench"), str(size)], capture_output=True, text=True,
                         check=True).stdout
    return {name: {"s": float(s), "mb_per_s": float(rate)}
            for name, s, rate in (line.split() for line in out.splitlines())}


def term_log(station):
    with open(os.path.join(station.prog, "term.log"), "rb") as f:
        return f.read().decode("cp1251", "replace")


def cpu(pid):
    user, system = procs.cpu_ticks(pid)
    return user + system


def run(build, root, size, fs="disk", seed=0):
    if fs == "tmpfs":
        root = tempfile.mkdtemp(prefix="tcp-", dir="/dev/shm")
    a = Station(build, root, "a", "/dev/brenko-no-modem")
    b = Station(build, root, "b", "/dev/brenko-no-modem")
    port = free_port()
    a.set_up(1, "B", a.inbox, a.outbox, f"tcp:127.0.0.1:{port}", "00:00-24:00")
    b.set_up(1, "A", b.inbox, b.outbox, "tcp:127.0.0.1:9", None)
    b.config("set", "tcpListen", f"127.0.0.1:{port}")
    b.set_peer_option("tcpPairing", 1)
    staged = os.path.join(a.home, "staged.bin")
    write_file(staged, size, seed)
    expected = digest(staged)
    rx = tx = None
    try:
        rx = procs.Child(b.argv(), env=b.env())
        if not rx.wait_for(READY, 60):
            raise RuntimeError("B did not start:\n" + rx.output())
        tx = procs.Child(a.argv(), env=a.env())
        if not tx.wait_for(READY, 60):
            raise RuntimeError("A did not start:\n" + tx.output())
        cpu_a, cpu_b = cpu(tx.popen.pid), cpu(rx.popen.pid)
        os.rename(staged, os.path.join(a.outbox, "big.bin"))
        connected = tx.wait_for(CONNECTED, 60)
        sending = tx.wait_for(SENDING, 60)
        sent = tx.wait_for(SENT, 60 + size / 5e6)
        if not (connected and sending and sent):
            raise RuntimeError("the file did not go:\n" + tx.output()[-3000:])
        received = os.path.join(b.inbox, "big.bin")
        deadline = time.time() + 60
        while not (os.path.exists(received) and os.path.getsize(received) == size) and time.time() < deadline:
            time.sleep(0.05)
        ended = time.time()
        cpu_a, cpu_b = cpu(tx.popen.pid) - cpu_a, cpu(rx.popen.pid) - cpu_b
        rss_a, rss_b = procs.peak_rss_kb(tx.popen.pid), procs.peak_rss_kb(rx.popen.pid)
    finally:
        for side in (tx, rx):
            if side:
                side.stop()
    intact = os.path.exists(received) and digest(received) == expected
    window = next((line for line in term_log(a).splitlines() if "Окно:" in line), "")
    result = {"size": size, "fs": fs, "intact": intact, "data_s": sent[1] - sending[1],
              "call_s": ended - connected[1], "cpu_a_s": cpu_a, "cpu_b_s": cpu_b,
              "rss_a_kb": rss_a, "rss_b_kb": rss_b, "window": window.split("Окно:", 1)[-1].strip(),
              "parts": parts(build, size)}
    result["mb_per_s"] = size / result["data_s"] / 1e6
    if fs == "tmpfs":
        shutil.rmtree(root, ignore_errors=True)
    return result
