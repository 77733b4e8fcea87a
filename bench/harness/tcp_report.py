"""The report's figures of one large file over TCP on loopback (tcp_call):
the data phase with the stations' directories on the disk and on tmpfs,
each station's processor time and peak resident size, what the hash and
the cipher cost on one core for the same bytes, and the limiting factor
these figures point to."""
import re

from harness.figures import median, median_of, spread

WINDOW = re.compile(r"(\d+) кадров, кадр: (\d+) байт")

# A station busy on a processor for more of the data phase than this is
# bound by it.
CPU_BOUND_SHARE = 0.8
# The file system limits when tmpfs shortens the data phase by more than this.
FS_GAIN = 0.2


def _runs(runs, fs=None):
    return [r for r in runs if r["kind"] == "tcp" and (fs is None or r["fs"] == fs)]


def limiting_factor(runs):
    """The factor the figures name, and why, in words."""
    disk, tmpfs = median_of(_runs(runs, "disk"), "data_s"), median_of(_runs(runs, "tmpfs"), "data_s")
    if disk is None:
        return None
    busiest = max(median([r["cpu_a_s"] / r["data_s"] for r in _runs(runs, "disk")]),
                  median([r["cpu_b_s"] / r["data_s"] for r in _runs(runs, "disk")]))
    parts = {name: median([r["parts"][name]["s"] for r in _runs(runs)]) for name in ("sha256", "seal", "open")}
    crypto = sum(parts.values())
    if busiest >= CPU_BOUND_SHARE:
        name = max(parts, key=parts.get)
        return (f"the processor: a station was busy for {busiest * 100:.0f}% of the data phase; of the parts "
                f"measured alone, {name} costs most ({parts[name]:.2f} s)")
    words = (f"neither station is bound by its processor (the busier one ran {busiest * 100:.0f}% of the "
             f"data phase), and the hash and cipher together cost {crypto:.2f} s of the {disk:.1f} s on one "
             "core: they are not the limit")
    window = _window(runs, tmpfs if tmpfs is not None else disk)
    if tmpfs is not None and tmpfs < disk * (1 - FS_GAIN):
        return (f"the file system: with the directories on tmpfs the data phase falls from {disk:.1f} s to "
                f"{tmpfs:.1f} s; {words}. The receiver makes each frame's bytes safe (fdatasync of the partial "
                "file and of its safe length) before it acknowledges them. On tmpfs, with neither the "
                f"processor nor the disk in the way, what is left is the window: {window}")
    return (f"the window: the file system changes little ({disk:.1f} s on disk, {tmpfs or 0:.1f} s on tmpfs); "
            f"{words}; {window}")


def _window(runs, seconds):
    """The sender's largest window as its log told it, and the time each one took."""
    found = next((WINDOW.search(r.get("window", "")) for r in _runs(runs) if WINDOW.search(r.get("window", ""))),
                 None)
    if not found:
        return "the sender's window was not logged"
    frames, size = int(found.group(1)), int(found.group(2))
    windows = _runs(runs)[0]["size"] / (frames * size)
    return (f"at most {frames} frames of {size} bytes in flight, so {windows:.0f} windows in {seconds:.1f} s, "
            f"{seconds / windows * 1000:.1f} ms a window, where loopback carries a window in well under "
            "1 ms; what the sender waits on within a window was not traced further")


def section(runs, lines):
    if not _runs(runs):
        return
    lines += ["## One large file over TCP", "",
              "Station A's brenko-terminal sends one file of random bytes to station B's TCP listener on "
              "127.0.0.1, in their first (secure, pairing) call; neither has a modem (COM1 names no device). "
              "No delay on the link: this kernel has no netem, and a delayed link through namespaces and "
              "vde-switch/wirefilter was not built. The stations' directories on the disk (ext4) or on "
              "tmpfs (/dev/shm). Data phase: A's \"Прередача файлов...\" to its \"Файл передан успешно\"; "
              "processor seconds over the call (user + system); peak resident size is VmHWM, which in a first "
              "call holds the password key's scrypt (64 MiB). "
              "Median (min-max) of the runs.", "",
              "| directories | runs | bytes | data phase s | MB/s | A processor s | B processor s | "
              "A peak KB | B peak KB | intact |",
              "|---|---|---|---|---|---|---|---|---|---|"]
    for fs in ("disk", "tmpfs"):
        rs = _runs(runs, fs)
        if not rs:
            continue
        lines.append(f"| {fs} | {len(rs)} | {rs[0]['size']} | {spread([r['data_s'] for r in rs], '{:.2f}')} "
                     f"| {spread([r['mb_per_s'] for r in rs], '{:.1f}')} "
                     f"| {spread([r['cpu_a_s'] for r in rs], '{:.2f}')} "
                     f"| {spread([r['cpu_b_s'] for r in rs], '{:.2f}')} "
                     f"| {spread([r['rss_a_kb'] for r in rs])} | {spread([r['rss_b_kb'] for r in rs])} "
                     f"| {sum(1 for r in rs if r['intact'])} of {len(rs)} |")
    lines += ["", "The same bytes through the call's own parts alone, on one core (bench/tcp_parts_bench, "
              "4096-byte frames as the call sends them), seconds:", "",
              "| SHA-256 | ChaCha20-Poly1305 seal | open | CRC-32 |", "|---|---|---|---|",
              "| " + " | ".join(spread([r["parts"][name]["s"] for r in _runs(runs)], "{:.3f}")
                             for name in ("sha256", "seal", "open", "crc32")) + " |", ""]
    factor = limiting_factor(runs)
    if factor:
        lines += [f"Limiting factor: {factor}.", ""]
