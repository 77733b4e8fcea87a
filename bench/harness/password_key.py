"""The key derivation benchmark program (bench/password_key_bench.cpp): one
derivation of a secure call's key from the password, in microseconds, and
the resident size around one derivation, in kB."""
import os
import subprocess


def run(build, root):
    os.makedirs(root, exist_ok=True)
    argv = [os.path.join(build, "password_key_bench")]
    out = subprocess.run(argv, cwd=root, check=True, capture_output=True, text=True).stdout
    figures = {}
    for line in out.splitlines():
        fields = line.split()
        if fields[0] == "password_key_rss_kb":
            figures["rss_kb"] = dict(zip(("before", "peak", "after"), map(int, fields[1:4])))
            continue
        name, median, low, high, count = fields
        figures[name] = {"median_us": float(median), "min_us": float(low),
                         "max_us": float(high), "count": int(count)}
    return figures
