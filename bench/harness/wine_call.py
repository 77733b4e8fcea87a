"""One call from the Windows build (terminal.exe under Wine, scripts/wine-run)
to a Linux station over modemsim. The Windows station's config.bin is
written by the Linux brenko-config with the empty key (config.bin is the
same on both systems); a batch file gives the prefix the empty registry key
and starts terminal.exe. Only the Linux side is traced, so the data phase is
the receiver's: from B's protocol line (identification done) to B's
"Файл успешно принят"; own_call records the same figure for a Linux sender."""
import os
import shutil
import subprocess
import time

from harness import payloads, procs
from harness.line import Line
from harness.own_call import READY, protocols, receiver_phase, term_log
from harness.stations import Station
from harness.traces import StationTrace, traced

BATCH = "\r\n".join([
    "@echo off",
    r'reg add "HKCU\Software\BrenkoTerminal\BinValue" /ve /d "" /f >nul',
    'cd /d "%~dp0"',
    "start /wait terminal.exe",
    ""])


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def run(build, root, rate_bps, rtt_ms, size, seed, windows_build, source_dir):
    line = Line(build, root, rate_bps, rtt_ms).start()
    wine_run = os.path.join(root, "wine-run")
    rx = wine = None
    rx_pid = None
    try:
        b = Station(build, root, "b", line.modem_b)
        b.set_up(1, "A", b.inbox, b.outbox, "1001", None)
        a = Station(build, root, "a", line.modem_a)
        a.set_up(1, "B", windows_path(a.inbox), windows_path(a.outbox), "1002", "00:00-24:00")
        shutil.copy(os.path.join(windows_build, "terminal.exe"), a.prog)
        shutil.copy(os.path.join(source_dir, "res", "face.bmp"), a.prog)
        with open(os.path.join(a.prog, "start.bat"), "w", newline="") as f:
            f.write(BATCH)
        name = f"random-{size}.bin"
        data = payloads.random_bytes(size, seed)
        with open(os.path.join(root, name), "wb") as f:
            f.write(data)
        rx_log = os.path.join(root, "rx.strace")
        rx = procs.Child(traced(b.argv(), rx_log), env=b.env(), stderr_path=os.path.join(root, "rx.err"))
        rx_pid = procs.traced_child_pid(rx.popen.pid, "brenko-terminal")
        if not rx_pid or not rx.wait_for(READY, 60):
            raise RuntimeError("the Linux station did not reach auto-answer:\n" + rx.output())
        env = dict(os.environ, BRENKO_WINE_RUN=wine_run, BRENKO_WINE_COM1=line.modem_a,
                   BRENKO_MODEMSIM="/nonexistent")
        with open(os.path.join(root, "wine.log"), "wb") as log:
            wine = subprocess.Popen([os.path.join(source_dir, "scripts", "wine-run"),
                                     os.path.join(a.prog, "start.bat")],
                                    env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                    start_new_session=True)
        # The Windows station scans its outbox once it runs: the file goes in whole.
        os.rename(os.path.join(root, name), os.path.join(a.outbox, name))
        budget = 3 * size / line.rate + 300
        deadline = time.time() + budget
        while "Файл успешно принят" not in term_log(b) and time.time() < deadline and wine.poll() is None:
            time.sleep(0.5)
        if "Файл успешно принят" not in term_log(b):
            raise RuntimeError("the Windows station's file did not arrive:\n" + rx.output()[-2000:]
                               + "\n" + term_log(a)[-2000:])
        line.wait_for(r"^call \d+ ended", 60)
        rss = procs.peak_rss_kb(rx_pid)
    finally:
        if wine and wine.poll() is None:
            os.killpg(wine.pid, 15)
            try:
                wine.wait(60)
            except subprocess.TimeoutExpired:
                os.killpg(wine.pid, 9)
        subprocess.run([os.path.join(source_dir, "scripts", "wine-stop"), wine_run],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if rx:
            rx.stop(rx_pid)
        line.stop()
    with open(os.path.join(b.inbox, name), "rb") as f:
        if f.read() != data:
            raise RuntimeError("the delivered file differs from the one sent")
    said = {"tx_protocol": protocols(term_log(a)), "rx_protocol": protocols(term_log(b))}
    # Both builds offer the extended protocol; one without it logs nothing.
    if any(p != "расширенный" for p in said["tx_protocol"] + said["rx_protocol"]):
        raise RuntimeError(f"the Windows and the Linux station logged {said}, not the extended protocol")
    start, end = receiver_phase(StationTrace(rx_log))
    if start is None:
        raise RuntimeError("could not date the receiver's data phase")
    seconds = end - start
    return {"sender": "wine", "rate_bps": rate_bps, "rtt_ms": rtt_ms, "size": size,
            "rx_data_s": seconds, "rx_bytes_per_s": size / seconds, "rx_of_line": size / seconds / line.rate,
            **said, "rx_rss_kb": rss}
