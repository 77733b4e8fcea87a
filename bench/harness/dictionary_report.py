"""The report's figures of small files compressed alone and with the call
dictionary: each file's deflate stream (zlib level 6, as the stations) on its
own, or preset with the last 32 KB of the files before it in the call, and the
bytes the sender puts on the line for them (File, Start and Data frames with
their 16 bytes each, the frame size growing from 1024 to 4096 bytes as the
sender's does on a clean line). Worked out here with the same zlib rather than
measured in calls: the bytes are the stations' bytes exactly (the sim test
tests/sim/call_dictionary_test.cpp holds them to these streams)."""
import json
import os
import zlib

from harness import payloads
from harness.figures import verdict

GOAL_TIMES_LINE = 3
LEVEL = 6
DICTIONARY = 32 * 1024
FRAME_OVERHEAD = 16
FILE_FIXED, START, START_PRESET = 40, 12, 16
CALLS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "results-dictionary-call.json")


def deflated(data, dictionary):
    z = zlib.compressobj(LEVEL, zlib.DEFLATED, 15, 8, zlib.Z_DEFAULT_STRATEGY, *([dictionary] if dictionary else []))
    return len(z.compress(data) + z.flush())


class Sender:
    """Frame sizes as a clean line lets them grow: doubled after 8 frames, up to 4096."""

    def __init__(self):
        self.frame, self.since = 1024, 0

    def data_frames(self, n):
        frames = 0
        while n > 0:
            n -= self.frame
            frames += 1
            self.since += 1
            if self.since == 8 and self.frame < 4096:
                self.frame, self.since = self.frame * 2, 0
        return frames


def line_bytes(files, shared):
    """(file bytes, compressed bytes, line bytes) of a call sending `files` in order."""
    sender, before = Sender(), b""
    raw = packed = line = 0
    for name, data in files:
        dictionary = before[-DICTIONARY:] if shared else b""
        z = deflated(data, dictionary)
        raw, packed = raw + len(data), packed + z
        line += (FILE_FIXED + len(name.encode("cp1251")) + FRAME_OVERHEAD
                 + (START_PRESET if dictionary else START) + FRAME_OVERHEAD
                 + z + sender.data_frames(z) * FRAME_OVERHEAD)
        before += data
    return raw, packed, line + FRAME_OVERHEAD  # and the end of files


SETS = [("the bench generator's ledger (payloads.accounting_csv), 5 files of 2-30 KB", payloads.ledger_day),
        ("small exports: bank statements, invoices, stock lists (payloads.small_exports), 10 files of 2-29 KB",
         payloads.small_exports)]


def rows():
    out = []
    for what, make in SETS:
        files = make()
        alone, shared = line_bytes(files, False), line_bytes(files, True)
        out.append((what, len(files), alone, shared))
    return out


def goal_rows(table):
    worst = min(raw / line for _, _, _, (raw, _, line) in table)
    return [f"| small CSV exports with the call dictionary at least {GOAL_TIMES_LINE} x the line rate "
            f"(file bytes against line bytes) | worst {worst:.2f} x | {verdict(worst >= GOAL_TIMES_LINE)} |"]


def section(lines):
    table = rows()
    lines += ["## Small files and the call dictionary", "", __doc__.split("\n\n")[0].replace("\n", " "), "",
              "| files | count | file bytes | deflate alone | on the line | times line | with the dictionary "
              "| on the line | times line |",
              "|---|---|---|---|---|---|---|---|---|"]
    for what, count, (raw, z1, l1), (_, z2, l2) in table:
        lines.append(f"| {what} | {count} | {raw} | {z1} ({z1 / raw * 100:.1f}%) | {l1} | {raw / l1:.2f} "
                     f"| {z2} ({z2 / raw * 100:.1f}%) | {l2} | {raw / l2:.2f} |")
    lines.append("")
    calls_table(lines)


def calls_table(lines):
    """The calls of harness/dictionary_call.py, when they were run."""
    if not os.path.exists(CALLS):
        return
    with open(CALLS) as f:
        runs = json.load(f)
    lines += ["The same day of small exports in one call over modemsim (`python3 -m harness.dictionary_call`, "
              "`results-dictionary-call.json`), B of this build or of the build before the call dictionary. "
              "Line bytes: all A sent in the call (identification and secure handshake included); times line: "
              "file bytes per second of the data phase against the line's bytes per second, so the files' "
              "own round trips (the next file's header waits for the last one's \"stored\") are in it.", "",
              "| bit/s | RTT ms | receiver | files | file bytes | line bytes A to B | data phase s | times line |",
              "|---|---|---|---|---|---|---|---|"]
    for r in runs:
        lines.append(f"| {r['rate_bps']} | {r['rtt_ms']} | {'earlier' if r['earlier_receiver'] else 'this build'} "
                     f"| {r['files']} | {r['file_bytes']} | {r['a_to_b']} | {r['data_s']:.2f} "
                     f"| {r['times_line']:.2f} |")
    lines.append("")
