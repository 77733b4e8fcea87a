"""The key derivation benchmark program (bench/password_key_bench.cpp): one
derivation of a secure call's key from the password, in microseconds."""
from harness import scan


def run(build, root):
    return scan.run(build, root, program="password_key_bench")
