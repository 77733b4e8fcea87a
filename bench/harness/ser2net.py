"""Debian's ser2net serving one modemsim pty as an RFC 2217 port on
loopback, for a station whose modem is reached over the network."""
import os
import socket
import subprocess
import time

SER2NET = "/usr/sbin/ser2net"


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


class Ser2net:
    def __init__(self, root, device):
        self.port = _free_port()
        self.config = os.path.join(root, "ser2net.yaml")
        with open(self.config, "w") as f:
            f.write("%YAML 1.1\n---\nconnection: &line\n"
                    f"  accepter: telnet(rfc2217),tcp,127.0.0.1,{self.port}\n"
                    "  enable: on\n  options:\n    kickolduser: true\n"
                    f"  connector: serialdev,{device},57600n81,local\n")
        self.argv = [SER2NET, "-n", "-u", "-c", self.config, "-P", os.path.join(root, "ser2net.pid")]
        self.popen = None

    def address(self):
        return f"rfc2217://127.0.0.1:{self.port}"

    def start(self, timeout=30):
        self.popen = subprocess.Popen(self.argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        deadline = time.time() + timeout
        # The probe's connection is one the server drops again at once.
        while not _accepts(self.port):
            if self.popen.poll() is not None or time.time() > deadline:
                self.stop()
                raise RuntimeError(f"ser2net did not start: {' '.join(self.argv)}")
            time.sleep(0.1)
        return self

    def stop(self):
        if self.popen and self.popen.poll() is None:
            self.popen.terminate()
            try:
                self.popen.wait(10)
            except subprocess.TimeoutExpired:
                self.popen.kill()
                self.popen.wait()
