"""One call of ours: station A's brenko-terminal delivers a file to station
B's over modemsim, each station in one of our modes: "basic" (started with
--basic-protocol, it neither offers nor accepts the extended protocol),
"extended" (the stations' default, secure=auto: the extended call is a
secure one, the first between them, which pairs them under the password's
key), "paired" (the same, with the two paired beforehand: the call runs
under their pair key and rolls it over, as every later call does) or
"plain" (the extended protocol with secure=off for the far station). Both
programs run under strace, tracing only their write() calls, which dates
the frames on the port and the lines of term.log. With `via="rfc2217"` A's
modem is reached through ser2net (RFC 2217 on loopback) instead of its pty;
B keeps its pty."""
import os
import re

from harness import payloads, procs
from harness.line import Line
from harness.ser2net import Ser2net
from harness.stations import make_pair
from harness.traces import StationTrace, traced

READY = "Ждущий режим..."
SENDING = "Прередача файлов..."
SENT = "Файл передан успешно"
FAILED = "Файл передан неудачно"

PROTOCOL_LINE = "Протокол: "
SECURE_LINE = "Вызов защищен"
EXTENDED_MODES = ("extended", "paired", "plain")
SECURE_MODES = ("extended", "paired")
WINDOW_LINE = re.compile(r"Окно: (\d+) кадров, кадр: (\d+) байт, сжатие: (да|нет)")
# Written by the sender as soon as a file's last acknowledgement is in.
FILE_END_LINES = ("Окно:", "Утерянных байт")

ENDED = re.compile(r"^call \d+ ended")
SENT_BYTES = re.compile(r"(\d+) -> (\d+): (\d+) bytes sent(?:, (\d+) corrupted)?(?:, (\d+) dropped)?")

BASIC_FRAME = 256
BASIC_DATA_KIND = 15
BASIC_FRAME_OK = b"\x0c\x41"


def block_limit(rate_bytes, rtt_s):
    """Data bytes per second of the basic protocol's stop-and-wait exchange:
    246 bytes per 10 ms pause, 256-byte frame, 2-byte ack and round trip."""
    return 246 / (0.010 + 256 / rate_bytes + 2 / rate_bytes + rtt_s)


def predicted_seconds(size, rate_bytes, rtt_s, mode="basic"):
    if mode == "basic":
        return size / block_limit(rate_bytes, rtt_s)
    return size / rate_bytes + 2 * rtt_s + 10


def basic_blocks(tx, rx_trace):
    """The basic protocol's blocks phase: A's first data frame to FRAME_OK
    leaving B (None when the call used other frames)."""
    first = next((w.time for w in tx.port if w.count == BASIC_FRAME and len(w.head) >= 2
                  and w.head[1] == BASIC_DATA_KIND), None)
    oks = [w.time for w in rx_trace.port if w.count == 2 and w.head == BASIC_FRAME_OK]
    return (first, oks[-1]) if first and oks else (None, None)


def term_log(station):
    path = os.path.join(station.prog, "term.log")
    if not os.path.exists(path):
        return ""
    with open(path, "rb") as f:
        return f.read().decode("cp1251", "replace")


def protocols(log):
    return [line.split(PROTOCOL_LINE, 1)[1].strip() for line in log.splitlines() if PROTOCOL_LINE in line]


def secure_calls(log):
    return sum(1 for line in log.splitlines() if SECURE_LINE in line)


def expected_call(mode, rx_mode):
    """(the protocol both stations should log, whether the call is secure)."""
    extended = mode in EXTENDED_MODES and rx_mode in EXTENDED_MODES
    return ("расширенный" if extended else "базовый"), mode in SECURE_MODES and rx_mode in SECURE_MODES


def check_secure(said, secure):
    """Every extended call of a secure pair logs that it is secured, on both
    sides; no call of any other pair does."""
    for side in ("tx", "rx"):
        extended = said[side + "_protocol"].count("расширенный")
        if said[side + "_secure"] != (extended if secure else 0):
            raise RuntimeError(f"{side} logged {said[side + '_secure']} secure calls in {extended} extended ones, "
                               f"expected {'all' if secure else 'none'}: {said}")


def window_figures(log):
    """(frames in flight, largest data frame, compressed) of the sender's last file."""
    found = WINDOW_LINE.findall(log)
    if not found:
        return None, None, None
    w, f, z = found[-1]
    return int(w), int(f), z == "да"


def line_counts(transcript):
    """Bytes each way over all connected calls, with the faults modemsim made."""
    out = {"a_to_b": 0, "b_to_a": 0, "corrupted": 0, "dropped": 0, "calls": 0}
    for _, text in transcript:
        if not ENDED.match(text):
            continue
        out["calls"] += "bytes sent" in text
        for frm, _to, sent, corrupted, dropped in SENT_BYTES.findall(text):
            out["a_to_b" if frm == "1001" else "b_to_a"] += int(sent)
            out["corrupted"] += int(corrupted or 0)
            out["dropped"] += int(dropped or 0)
    return out


def data_phase(tx):
    """(start, end) of the data phase in A's trace: from the first byte A
    writes to the port after identification (the log's protocol line; the
    file header when the program writes none) to the moment the file's last
    acknowledgement is in (the sender's end-of-file log line)."""
    identified = tx.log_time(PROTOCOL_LINE)
    if identified is not None:
        start = tx.first_port_write(after=identified)
    else:
        start = next((w.time for w in tx.port if w.count == BASIC_FRAME and len(w.head) >= 2 and w.head[1] == 11),
                     None)
    delivered = tx.log_time(SENT, after=start or 0)
    if start is None or delivered is None:
        return None, None
    # The last file-end line before "delivered": a call broken by faults
    # writes one too, and the next call resumes the file.
    ends = [t for t, text in tx.log if start < t <= delivered and text.startswith(FILE_END_LINES)]
    return start, ends[-1] if ends else delivered


def receiver_phase(rx):
    """The data phase as the receiver sees it, for a sender that is not
    traced: from B's protocol line (B's caller check when the program
    writes none) to B's "Файл успешно принят"."""
    start = rx.log_time(PROTOCOL_LINE) or rx.log_time("Станция - ")
    end = rx.log_time("Файл успешно принят", after=start or 0)
    return (start, end) if start and end else (None, None)


def run(build, root, rate_bps, rtt_ms, size, seed, mode="extended", rx_mode=None, payload="random",
        faults=(), check_protocol=True, via="pty"):
    """One measured call; a dict of its figures (raises when it failed)."""
    rx_mode = rx_mode or mode
    line = Line(build, root, rate_bps, rtt_ms, extra=faults).start()
    rx = tx = server = None
    try:
        a, b = make_pair(build, root, line)
        if via == "rfc2217":
            server = Ser2net(root, line.modem_a).start()
            a.set_port(server.address())
        for station, its_mode in ((a, mode), (b, rx_mode)):
            if its_mode == "plain":
                station.set_peer_option("secure", "off")
        if mode == rx_mode == "paired":
            a.pair_with(b)
        name = f"{payload}-{size}.bin"
        data = payloads.make(payload, size, seed)
        size = len(data)
        staged = os.path.join(root, name)
        with open(staged, "wb") as f:
            f.write(data)
        rx_log, tx_log = os.path.join(root, "rx.strace"), os.path.join(root, "tx.strace")
        rx = procs.Child(traced(b.argv(basic=rx_mode == "basic"), rx_log), env=b.env(),
                         stderr_path=os.path.join(root, "rx.err"))
        tx = procs.Child(traced(a.argv(basic=mode == "basic"), tx_log,
                                calls="write,sendto" if server else "write"), env=a.env(),
                         stderr_path=os.path.join(root, "tx.err"))
        rx_pid = procs.traced_child_pid(rx.popen.pid, "brenko-terminal")
        tx_pid = procs.traced_child_pid(tx.popen.pid, "brenko-terminal")
        if not rx_pid or not tx_pid:
            raise RuntimeError("strace did not start brenko-terminal")
        for side in (rx, tx):
            if not side.wait_for(READY, 60):
                raise RuntimeError("program did not reach auto-answer:\n" + side.output())
        # Renamed in whole, so no scan ever sees half a file.
        os.rename(staged, os.path.join(a.outbox, name))
        budget = 3 * predicted_seconds(size, line.rate, rtt_ms / 1000, "basic") + 120
        started = tx.wait_for(SENDING, 120)
        if not started:
            raise RuntimeError("no call:\n" + tx.output())
        cpu0 = {p: procs.cpu_ticks(p) for p in (tx_pid, rx_pid)}
        # Under faults a call may break; the next one resumes the file.
        done = tx.wait_for(SENT, budget, after=started[0])
        cpu1 = {p: procs.cpu_ticks(p) for p in (tx_pid, rx_pid)}
        if not done:
            raise RuntimeError("transfer failed:\n" + tx.output()[-3000:])
        ended = line.wait_for(r"^call \d+ ended", 60)
        dialed = line.wait_for(r'command "ATD', 1)
        connected = line.wait_for(r"^call \d+: connected", 1)
        rss = {p: procs.peak_rss_kb(p) for p in (tx_pid, rx_pid)}
        after = {p: procs.rss_kb(p) for p in (tx_pid, rx_pid)}
    finally:
        for side, pid in ((tx, locals().get("tx_pid")), (rx, locals().get("rx_pid"))):
            if side:
                side.stop(pid)
        if server:
            server.stop()
        line.stop()
    with open(os.path.join(b.inbox, name), "rb") as f:
        if f.read() != data:
            raise RuntimeError("the delivered file differs from the one sent")
    tx_trace, rx_trace = StationTrace(tx_log), StationTrace(rx_log)
    tx_text, rx_text = term_log(a), term_log(b)
    said = {"tx_protocol": protocols(tx_text), "rx_protocol": protocols(rx_text),
            "tx_secure": secure_calls(tx_text), "rx_secure": secure_calls(rx_text)}
    expected, secure = expected_call(mode, rx_mode)
    logged = said["tx_protocol"] + said["rx_protocol"]
    # A program without the extended mode logs no protocol at all: its calls
    # are basic ones, which is wrong only where the extended one was asked for.
    if check_protocol and (any(p != expected for p in logged) or (not logged and expected != "базовый")):
        raise RuntimeError(f"stations {mode}/{rx_mode} logged protocols {said}, not {expected!r}")
    if check_protocol:
        check_secure(said, secure)
    window, frame, compressed = window_figures(tx_text)
    if check_protocol and expected == "расширенный" and window is None:
        raise RuntimeError("the extended sender logged no window line:\n" + tx_text[-2000:])
    if check_protocol and expected == "расширенный" and payload != "random" and not compressed:
        raise RuntimeError(f"the extended sender did not compress the {payload} file")
    start, end = data_phase(tx_trace)
    # The first frame after the dial command is the hello, whatever its size.
    dialed_at = next((w.time for w in tx_trace.port if w.head.startswith(b"ATD")), None)
    hello = tx_trace.first_port_write(after=dialed_at) if dialed_at else None
    if start is None or not ended or not dialed:
        raise RuntimeError("could not date the transfer from the traces")
    seconds = end - start
    result = {
        "via": via, "mode": mode, "rx_mode": rx_mode, "secure": secure, "payload": payload, "faults": list(faults),
        "rate_bps": rate_bps, "rtt_ms": rtt_ms, "size": size,
        "data_s": seconds, "bytes_per_s": size / seconds, "of_line": size / seconds / line.rate,
        "handshake_s": start - hello if hello else None,
        "window": window, "frame": frame, "compressed": compressed, **said,
        "line": line_counts(line.transcript()),
        "whole_call_s": ended[0] - dialed[0],
        "dial_to_connect_s": connected[0] - dialed[0] if connected else None,
        "connect_to_data_s": start - connected[0] if connected else None,
        "end_to_hangup_s": ended[0] - end,
        "tx_cpu_s": sum(cpu1[tx_pid]) - sum(cpu0[tx_pid]),
        "rx_cpu_s": sum(cpu1[rx_pid]) - sum(cpu0[rx_pid]),
        "cpu_span_s": done[1] - started[1],
        "tx_rss_kb": rss[tx_pid], "rx_rss_kb": rss[rx_pid],
        "tx_rss_after_kb": after[tx_pid], "rx_rss_after_kb": after[rx_pid],
    }
    rx_start, rx_end = receiver_phase(rx_trace)
    if rx_start is not None:
        result.update(rx_data_s=rx_end - rx_start, rx_of_line=size / (rx_end - rx_start) / line.rate)
    first, ok = basic_blocks(tx_trace, rx_trace)
    if first is not None and mode == rx_mode == "basic":
        # FRAME_OK reaches A one way and two bytes later than B writes it.
        blocks = ok + rtt_ms / 2000 + 2 / line.rate - first
        result.update(blocks_s=blocks, of_limit=size / blocks / block_limit(line.rate, rtt_ms / 1000),
                      limit_bps=block_limit(line.rate, rtt_ms / 1000))
    return result


def random_bytes(size, seed):
    return payloads.random_bytes(size, seed)
