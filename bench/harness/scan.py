"""The scan benchmark program (bench/scan_bench.cpp): per-tick and per-file
costs of the outbox scan, in microseconds."""
import os
import subprocess


def run(build, root, quick=False, program="scan_bench"):
    """The figures of a bench program printing "name median min max count" lines."""
    os.makedirs(root, exist_ok=True)
    argv = [os.path.join(build, program)] + (["--quick"] if quick else [])
    out = subprocess.run(argv, cwd=root, check=True, capture_output=True, text=True).stdout
    figures = {}
    for line in out.splitlines():
        name, median, low, high, count = line.split()
        figures[name] = {"median_us": float(median), "min_us": float(low),
                         "max_us": float(high), "count": int(count)}
    return figures
