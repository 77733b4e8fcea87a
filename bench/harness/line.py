"""The simulated phone line: modemsim with two modems, and its transcript."""
import datetime
import os
import re
import subprocess
import time


class Line:
    """modemsim joining modem A (number 1001) and modem B (1002)."""

    def __init__(self, build, root, rate_bps, rtt_ms, extra=(), timing=False):
        self.root = root
        self.rate = rate_bps // 10  # bytes per second: 10 bits a byte
        self.rtt_ms = rtt_ms
        self.modem_a = os.path.join(root, "modemA")
        self.modem_b = os.path.join(root, "modemB")
        self.log = os.path.join(root, "line.log")
        self.timing = os.path.join(root, "line.timing") if timing else None
        self.argv = [os.path.join(build, "modemsim"),
                     "--modem", f"{self.modem_a}=1001", "--modem", f"{self.modem_b}=1002",
                     "--rate", str(self.rate), "--latency", str(rtt_ms // 2),
                     "--connect-speed", str(rate_bps), "--log", self.log,
                     *(["--line-timing", self.timing] if timing else []), *extra]
        self.popen = None

    def start(self, timeout=30):
        self.popen = subprocess.Popen(self.argv, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        deadline = time.time() + timeout
        line = self.popen.stdout.readline()
        if b"READY" not in line or time.time() > deadline:
            self.stop()
            raise RuntimeError(f"modemsim did not start: {' '.join(self.argv)}")
        return self

    def stop(self):
        if self.popen and self.popen.poll() is None:
            self.popen.terminate()
            try:
                self.popen.wait(10)
            except subprocess.TimeoutExpired:
                self.popen.kill()
                self.popen.wait()

    def transcript(self):
        """[(wall time, text)] of the transcript so far."""
        if not os.path.exists(self.log):
            return []
        today = datetime.date.today()
        out = []
        with open(self.log, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r"(\d\d):(\d\d):(\d\d)\.(\d\d\d) (.*)", line.rstrip("\n"))
                if not m:
                    continue
                h, mi, s, ms, text = m.groups()
                stamp = datetime.datetime(today.year, today.month, today.day,
                                          int(h), int(mi), int(s), int(ms) * 1000)
                out.append((stamp.timestamp(), text))
        return out

    def wait_for(self, pattern, timeout, nth=1):
        """The nth transcript entry matching the regular expression."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = [(stamp, text) for stamp, text in self.transcript() if re.search(pattern, text)]
            if len(found) >= nth:
                return found[nth - 1]
            time.sleep(0.2)
        return None

    def pieces(self):
        """[Piece] of the line timing: each piece of data as it was on the line."""
        with open(self.timing) as f:
            return [Piece(*line.split()) for line in f if line.strip()]


class Piece:
    """One piece a modem put on the line: its direction ('>' from the caller),
    call, bytes, when the modem took it, when its first byte started leaving
    and when its last byte had left (wall-clock seconds)."""
    __slots__ = ("direction", "call", "bytes", "taken", "first", "last")

    def __init__(self, direction, call, count, taken, first, last):
        self.direction, self.call, self.bytes = direction, int(call), int(count)
        self.taken, self.first, self.last = float(taken), float(first), float(last)
