"""strace logs of write() calls: which descriptor got which bytes when. The
programs run under `strace -e trace=write` (a seccomp filter, so no other
call stops them), which dates every frame and every log line they write
without knowing the frames' layout. A station on a network port sends its
line's bytes with send() (sendto), traced beside write() for it alone."""
import re

# How many bytes of each write strace shows: enough for a term.log line's
# "HH:MM:SS - " and the word after it, and for a modem command.
SHOWN = 40

WRITE = re.compile(r'^(\d+)\s+(\d+\.\d+) (?:write|sendto)\((\d+), "((?:\\x[0-9a-f]{2})*)"(?:\.\.\.)?, (\d+)')
# What the call returned: on its own line, or on the "resumed" line strace
# writes when another thread's call came between.
RETURNED = re.compile(r"\) += (-?\d+)")
RESUMED = re.compile(r"^(\d+)\s+\d+\.\d+ <\.\.\. (?:write|sendto) resumed>")
LOG_LINE = re.compile(rb"^\d\d:\d\d:\d\d - ")


def traced(argv, log, shown=SHOWN, calls="write"):
    return ["strace", "-f", "--seccomp-bpf", "-qq", "-ttt", "-xx", "-s", str(shown),
            "-e", f"trace={calls}", "-e", "signal=none", "-o", log, "--", *argv]


class Write:
    __slots__ = ("time", "fd", "head", "count", "done")

    def __init__(self, time, fd, head, count, done=None):
        self.time, self.fd, self.head, self.count = time, fd, head, count
        self.done = done  # the bytes written; None while unknown


def writes(log):
    """Every write() of a strace log, in order."""
    out = []
    unfinished = {}  # thread -> its write still blocked
    with open(log, errors="replace") as f:
        for line in f:
            m = WRITE.match(line)
            if m:
                head = bytes(int(x, 16) for x in m.group(4).split("\\x")[1:])
                w = Write(float(m.group(2)), int(m.group(3)), head, int(m.group(5)))
                out.append(w)
                unfinished[m.group(1)] = w
            else:
                m = RESUMED.match(line)
                if not m or m.group(1) not in unfinished:
                    continue
                w = unfinished[m.group(1)]
            returned = RETURNED.search(line)
            if returned:
                w.done = int(returned.group(1))
                unfinished.pop(m.group(1), None)
    return out


class StationTrace:
    """One brenko-terminal's writes, split into its modem port and term.log."""

    def __init__(self, log):
        self.all = writes(log)
        log_fds = {w.fd for w in self.all if LOG_LINE.match(w.head)}
        # The port is where the modem commands go; the program keeps it open.
        port_fds = {w.fd for w in self.all if w.head.startswith(b"AT")} - log_fds
        self.port = [w for w in self.all if w.fd in port_fds]
        self.log = [(w.time, w.head[11:].decode("cp1251", "replace")) for w in self.all if w.fd in log_fds]

    def log_time(self, *texts, after=0.0):
        """When the first term.log line after `after` starting with one of texts was written."""
        for stamp, text in self.log:
            if stamp > after and any(text.startswith(t) for t in texts):
                return stamp
        return None

    def first_port_write(self, after=0.0, count=None):
        for w in self.port:
            if w.time > after and (count is None or w.count == count):
                return w.time
        return None


def busiest_fd(ws, exclude=(2,)):
    """The descriptor that got the most bytes: a sender's line, a receiver's file."""
    totals = {}
    for w in ws:
        if w.fd not in exclude:
            totals[w.fd] = totals.get(w.fd, 0) + w.count
    return max(totals, key=totals.get) if totals else None
