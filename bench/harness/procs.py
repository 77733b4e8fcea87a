"""Child processes for the benchmarks: output lines time-stamped as they
arrive, waits on those lines, and CPU and memory figures from /proc."""
import os
import signal
import subprocess
import threading
import time


class Child:
    """A program whose standard output is read line by line as it comes."""

    def __init__(self, argv, env=None, cwd=None, stderr_path=None):
        self.lines = []  # (wall time, text)
        self._cond = threading.Condition()
        err = open(stderr_path, "wb") if stderr_path else subprocess.DEVNULL
        # A group of its own: a program run under strace is the tracer's
        # child, and stop() ends it through the group.
        self.popen = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=err, start_new_session=True)
        if stderr_path:
            err.close()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.popen.stdout:
            with self._cond:
                self.lines.append((time.time(), raw.decode("utf-8", "replace").rstrip("\n")))
                self._cond.notify_all()
        with self._cond:
            self._cond.notify_all()

    def wait_for(self, texts, timeout, after=0):
        """The first line at index >= after that contains one of texts:
        (index, time, text), or None when the time runs out or output ends."""
        if isinstance(texts, str):
            texts = [texts]
        deadline = time.time() + timeout
        with self._cond:
            while True:
                for i in range(after, len(self.lines)):
                    if any(t in self.lines[i][1] for t in texts):
                        return i, self.lines[i][0], self.lines[i][1]
                left = deadline - time.time()
                if left <= 0 or (self.popen.poll() is not None and not self._reader.is_alive()):
                    return None
                self._cond.wait(min(left, 0.5))

    def output(self):
        with self._cond:
            return "\n".join(text for _, text in self.lines)

    def stop(self, pid=None, timeout=20):
        """SIGTERM to pid (default: the child itself; under strace, the traced
        program's pid, so that the trace sees it end), then to whatever is
        left of the child's group, SIGKILL after timeout; returns once all
        of them have ended. A tracer stopped alone would detach and leave
        its program running."""
        deadline = time.time() + timeout
        target = pid or self.popen.pid
        try:
            os.kill(target, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.popen.wait(max(0, deadline - time.time()))
        except subprocess.TimeoutExpired:
            pass
        end_group(self.popen.pid, max(0, deadline - time.time()))
        self.popen.wait()
        self._reader.join(5)


def group_members(pgid):
    """The live (not zombie) processes of process group pgid."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue  # ended meanwhile
        if fields[0] != "Z" and int(fields[2]) == pgid:
            members.append(int(entry))
    return members


def end_group(pgid, timeout=10):
    """Ends every process of group pgid: SIGTERM, then SIGKILL after timeout,
    and waits until none is left."""
    deadline = time.time() + timeout
    for sig in (signal.SIGTERM, signal.SIGKILL):
        if not group_members(pgid):
            return
        try:
            os.killpg(pgid, sig)
        except ProcessLookupError:
            return
        limit = deadline if sig == signal.SIGTERM else deadline + 10
        while group_members(pgid) and time.time() < limit:
            time.sleep(0.05)


def traced_child_pid(tracer_pid, program, timeout=10):
    """The pid of `program` once strace (tracer_pid) has started it; strace
    may run short-lived children of its own first."""
    path = f"/proc/{tracer_pid}/task/{tracer_pid}/children"
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            with open(path) as f:
                kids = f.read().split()
        except OSError:
            return None
        for kid in kids:
            try:
                with open(f"/proc/{kid}/cmdline", "rb") as f:
                    if os.path.basename(f.read().split(b"\0")[0]) == program.encode():
                        return int(kid)
            except OSError:
                pass  # a short-lived child of strace, gone already
        time.sleep(0.02)
    return None


def cpu_ticks(pid):
    """(user, system) seconds of the whole process, ended threads included."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    hz = os.sysconf("SC_CLK_TCK")
    return int(fields[11]) / hz, int(fields[12]) / hz


def cpu_ns(pid):
    """Nanoseconds on a processor of the process's live threads (user + system)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return None


def peak_rss_kb(pid):
    return status_kb(pid, "VmHWM")


def rss_kb(pid):
    """The resident size now (the peak is VmHWM's)."""
    return status_kb(pid, "VmRSS")
