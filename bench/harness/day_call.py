"""A branch's day: station A (the branch) calls B (the head office) with its
exports in its outbox while B holds its own for A. In the extended protocol
it is one call both ways; in the basic one it is two calls, A's and then B's
(B calls once A's call has ended). Both programs run under strace (their
write() calls) and modemsim writes its line timing, which date the phases of
each call from the dial command to the hang-up and tell how the line was
used in the data phase: how long each direction stood idle, and how long an
acknowledgement waited behind the data written before it."""
import os
import zlib

from harness import payloads, procs
from harness.line import Line
from harness.own_call import PROTOCOL_LINE, READY, predicted_seconds, term_log, WINDOW_LINE
from harness.stations import Station
from harness.traces import StationTrace, traced

STORED = "Файл успешно принят"
# Log lines at a file's edges: a sender's last acknowledgement in, a file
# stored, a receiver starting the next file.
FILE_EDGES = ("Окно:", STORED, "Прием файла")
SYNC = b"\xb7\x5e"
ACK = 16
# The escape's guard: S12 (50 fiftieths of a second) of silence before "+++"
# and as much after it, before the modem takes a command.
GUARD_S = 1.0
# The identification's exchanges, each answered before the next: hello and
# reply, login and its acceptance, password and its acceptance.
IDENT_EXCHANGES = 3
PHASES = ["dial_to_connect", "connect_to_ident", "ident_to_extended", "data", "stored_to_escape",
          "escape_to_hangup", "dial_to_hangup"]


def stage(root, outbox, files):
    """Each file into an outbox in one rename, so no scan sees half of it."""
    for name, data in files.items():
        staged = os.path.join(root, name + ".staged")
        with open(staged, "wb") as f:
            f.write(data)
        os.rename(staged, os.path.join(outbox, name))


def check_delivered(files, inbox, outbox):
    for name, data in files.items():
        path = os.path.join(inbox, name)
        if not os.path.exists(path):
            raise RuntimeError(f"{name} did not arrive")
        with open(path, "rb") as f:
            if f.read() != data:
                raise RuntimeError(f"{name} arrived changed")
    if os.listdir(outbox):
        raise RuntimeError(f"{outbox} was not emptied: {os.listdir(outbox)}")


def compressed(files):
    """zlib -9 bytes of a side's files, each alone and all joined."""
    alone = sum(len(zlib.compress(data, 9)) for data in files.values())
    joined = len(zlib.compress(b"".join(files.values()), 9))
    return alone, joined


def port_write(trace, prefix, after, before=float("inf")):
    return next((w.time for w in trace.port if after < w.time < before and w.head.startswith(prefix)), None)


def data_writes(trace, connected, ended):
    """The writes a station put on the line in one call: those after CONNECT
    up to its first modem command (the ATH after the escape's "+++")."""
    out = []
    for w in trace.port:
        if w.time <= connected or w.time > ended + 5:
            continue
        if w.head.startswith(b"AT"):
            break
        out.append(w)
    return out


def phases(caller, traces, connected, ended, rtt_s):
    """The times of one call's edges from the caller's and both stations'
    traces, and the phases between them (seconds)."""
    dials = [w.time for w in caller.port if w.time < connected and w.head.startswith(b"ATD")]
    dial = dials[-1] if dials else None  # the one that got through
    hello = caller.first_port_write(after=connected)
    identified = caller.log_time(PROTOCOL_LINE, after=connected)
    extended = caller.first_port_write(after=identified) if identified else None
    stored = [t for tr in traces for t, text in tr.log if connected < t <= ended + 1 and text.startswith(STORED)]
    escape = min((t for t in (port_write(tr, b"+++", connected, ended + 1) for tr in traces) if t), default=None)
    hangup = min((t for t in (port_write(tr, b"ATH", escape or connected, ended + 1) for tr in traces) if t),
                 default=ended)
    if None in (dial, hello, extended, escape) or not stored:
        raise RuntimeError(f"could not date the call: dial {dial}, hello {hello}, first frame {extended}, "
                           f"escape {escape}, stored {len(stored)}")
    edges = {"dial": dial, "connected": connected, "hello": hello, "extended": extended,
             "stored": max(stored), "escape": escape, "hangup": hangup}
    return edges, {
        "dial_to_connect": connected - dial, "connect_to_ident": hello - connected,
        "ident_to_extended": extended - hello, "data": edges["stored"] - extended,
        "stored_to_escape": escape - edges["stored"], "escape_to_hangup": hangup - escape,
        "dial_to_hangup": hangup - dial}


def floors(edges, pieces, rate, rtt_s, up_bytes, down_bytes):
    """The least each phase could take on this line: the modem's own times
    as measured (dial to CONNECT), nothing for the pause, the
    identification's bytes at the line rate with a round trip per exchange,
    the larger direction's compressed files at the line rate plus the last
    byte's way, and the stored answer's way plus the escape's guard times."""
    ident = sum(p.bytes for p in pieces if edges["hello"] - 0.01 <= p.taken < edges["extended"])
    out = {"dial_to_connect": edges["connected"] - edges["dial"], "connect_to_ident": 0.0,
           "ident_to_extended": ident / rate + IDENT_EXCHANGES * rtt_s,
           "data": max(up_bytes, down_bytes) / rate + rtt_s / 2,
           "stored_to_escape": rtt_s / 2 + GUARD_S, "escape_to_hangup": GUARD_S + 4 / rate}
    out["dial_to_hangup"] = sum(out.values())
    return out, ident


def idle_stretches(pieces, start, end, edges_at, rtt_s):
    """(longest idle s, longest idle at a file boundary s, idle s in all) of
    one direction between start and end. A stretch is at a file boundary when
    one of the stations logged a file's edge within it, or a round trip
    before or after it."""
    longest = at_edge = total = 0.0
    busy_until = start
    for p in sorted(pieces, key=lambda p: p.first):
        if p.last <= start:
            continue
        if p.first >= end:
            break
        gap = p.first - busy_until
        if gap > 0:
            total += gap
            longest = max(longest, gap)
            if any(busy_until - rtt_s <= t <= p.first + rtt_s for t in edges_at):
                at_edge = max(at_edge, gap)
        busy_until = max(busy_until, p.last)
    total += max(0.0, end - busy_until)
    return longest, at_edge, total


def arrival(pieces, index, latency):
    """When byte `index` of a direction's stream reached the far modem: the
    bytes of a piece leave one after another from its first to its last time."""
    offset = 0
    for p in pieces:
        if index < offset + p.bytes:
            return p.first + (index - offset + 1) / p.bytes * (p.last - p.first) + latency
        offset += p.bytes
    return None


def ack_waits(writes, pieces, rate, latency):
    """[(written, arrived, waited, bytes)] of every acknowledgement a station wrote:
    waited is the time its bytes queued behind those written before them
    (arrival less the write time, its own bytes' time and the latency)."""
    total = sum(w.count if w.done is None else max(w.done, 0) for w in writes)
    if total != sum(p.bytes for p in pieces):
        return None  # the writes do not match the line's pieces
    out, offset = [], 0
    for w in writes:
        n = w.count if w.done is None else max(w.done, 0)
        if n and w.head.startswith(SYNC) and len(w.head) > 2 and w.head[2] == ACK:
            came = arrival(pieces, offset + n - 1, latency)
            out.append((w.time, came, came - w.time - n / rate - latency, n))
        offset += n
    return out


def line_use(edges, traces, pieces, call, rate, rtt_s, directions):
    """How the line was used in one call's data phase, per direction
    ({'>': ..., '<': ...}, each from the writes of the station sending it)."""
    start, end = edges["extended"], edges["stored"]
    edges_at = [t for tr in traces for t, text in tr.log if start <= t <= end and text.startswith(FILE_EDGES)]
    out = {}
    for direction, trace in directions.items():
        mine = [p for p in pieces if p.call == call and p.direction == direction]
        longest, at_edge, total = idle_stretches(mine, start, end, edges_at, rtt_s)
        waits = ack_waits(data_writes(trace, edges["connected"], edges["hangup"]), mine, rate, rtt_s / 2)
        worst = max(waits, key=lambda w: w[2]) if waits else None
        out[direction] = {
            "idle_longest_s": longest, "idle_at_file_edge_s": at_edge, "idle_s": total,
            "acks": len(waits) if waits is not None else None,
            "ack_line_s": sum(w[3] for w in waits) / rate if waits is not None else None,
            "ack_wait_longest_s": worst[2] if worst else None,
            "ack_worst_written_s": worst[0] - edges["dial"] if worst else None,
            "ack_worst_arrived_s": worst[1] - edges["dial"] if worst else None}
    return out


def run(build, root, rate_bps, rtt_ms, seed, mode="extended", payload="csv",
        up=payloads.BRANCH_DAY, down=payloads.OFFICE_DAY):
    basic = mode == "basic"
    rtt_s = rtt_ms / 1000
    line = Line(build, root, rate_bps, rtt_ms, timing=True).start()
    up_files = payloads.day_files(payload, up, seed)
    down_files = payloads.day_files(payload, down, seed + 1000)
    total = sum(len(d) for d in up_files.values()) + sum(len(d) for d in down_files.values())
    budget = 2 * predicted_seconds(total, line.rate, rtt_s, mode) + 180
    logs = {side: os.path.join(root, side + ".strace") for side in "ab"}
    children, pids = [], []
    try:
        a = Station(build, root, "a", line.modem_a)
        b = Station(build, root, "b", line.modem_b)
        a.set_up(1, "B", a.inbox, a.outbox, "1002", "00:00-24:00")
        # In the extended call B sends its files when A calls; the basic one
        # needs a call of B's own.
        b.set_up(1, "A", b.inbox, b.outbox, "1001", "00:00-24:00" if basic else None)
        for station, side in ((b, "b"), (a, "a")):
            child = procs.Child(traced(station.argv(basic=basic), logs[side]), env=station.env(),
                                stderr_path=os.path.join(root, side + ".err"))
            children.append(child)
            pids.append(procs.traced_child_pid(child.popen.pid, "brenko-terminal"))
        if None in pids:
            raise RuntimeError("strace did not start brenko-terminal")
        for child in children:
            if not child.wait_for(READY, 60):
                raise RuntimeError("program did not reach auto-answer:\n" + child.output())
        if not basic:
            stage(root, b.outbox, down_files)
        stage(root, a.outbox, up_files)
        calls = 2 if basic else 1
        for n in range(1, calls + 1):
            if not line.wait_for(r"^call \d+ ended", budget, nth=n):
                raise RuntimeError(f"call {n} did not end:\n" + children[-1].output()[-3000:])
            if basic and n == 1:
                stage(root, b.outbox, down_files)
    finally:
        for child, pid in zip(children, pids):
            child.stop(pid)
        line.stop()
    frames = [int(f) for station in (a, b) for _, f, _ in WINDOW_LINE.findall(term_log(station))]
    check_delivered(up_files, b.inbox, a.outbox)
    check_delivered(down_files, a.inbox, b.outbox)
    traces = {side: StationTrace(logs[side]) for side in "ab"}
    transcript = line.transcript()
    connected = [t for t, text in transcript if text.startswith("call") and ": connected" in text]
    ended = [t for t, text in transcript if text.startswith("call") and " ended" in text]
    if len(connected) != calls or len(ended) != calls:
        raise RuntimeError(f"{len(connected)} calls connected and {len(ended)} ended, not {calls}")
    pieces = line.pieces()
    up_alone, up_joined = compressed(up_files)
    down_alone, down_joined = compressed(down_files)
    result = {"mode": mode, "payload": payload, "rate_bps": rate_bps, "rtt_ms": rtt_ms, "calls": calls,
              "up_bytes": sum(len(d) for d in up_files.values()), "down_bytes": sum(len(d) for d in down_files.values()),
              "up_files": len(up_files), "down_files": len(down_files),
              "up_zlib9": up_alone, "down_zlib9": down_alone,
              "up_zlib9_joined": up_joined, "down_zlib9_joined": down_joined,
              "line_bytes": {d: sum(p.bytes for p in pieces if p.direction == d) for d in "><"},
              "largest_frame": max(frames, default=None)}
    if basic:
        # Each call's phases; the day is their sum, the time between the
        # calls left out (B's next outbox scan).
        per_call = []
        for n, caller in ((1, traces["a"]), (2, traces["b"])):
            per_call.append(phases(caller, list(traces.values()), connected[n - 1], ended[n - 1], rtt_s)[1])
        result["phases"] = {k: sum(c[k] for c in per_call) for k in PHASES}
        result["per_call"] = per_call
        return result
    edges, result["phases"] = phases(traces["a"], list(traces.values()), connected[0], ended[0], rtt_s)
    result["floors"], result["ident_bytes"] = floors(edges, pieces, line.rate, rtt_s, up_alone, down_alone)
    result["floor_joined_data_s"] = max(up_joined, down_joined) / line.rate + rtt_s / 2
    result["floor_one_way_after_other_data_s"] = (up_alone + down_alone) / line.rate + rtt_s / 2
    result["line_use"] = line_use(edges, list(traces.values()), pieces, 1, line.rate, rtt_s,
                                  {">": traces["a"], "<": traces["b"]})
    return result
