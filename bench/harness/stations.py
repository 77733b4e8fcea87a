"""Two configured stations, A calling B, each in a program directory of its
own (config.bin, term.log) with its own XDG_CONFIG_HOME (key, ports file)."""
import os
import subprocess

LOGIN = "alpha"
PASSWORD = "secret"


class Station:
    def __init__(self, build, root, name, modem_path):
        self.build = build
        self.home = os.path.join(root, name)
        self.prog = os.path.join(self.home, "prog")
        self.xdg = os.path.join(self.home, "xdg")
        self.inbox = os.path.join(self.home, "in")
        self.outbox = os.path.join(self.home, "out")
        for d in (self.prog, self.inbox, self.outbox, os.path.join(self.xdg, "brenko-terminal")):
            os.makedirs(d, exist_ok=True)
        self.set_port(modem_path)

    def set_port(self, device):
        """What COM1 opens: a pty's path, or an rfc2217:// address."""
        with open(os.path.join(self.xdg, "brenko-terminal", "ports"), "w") as f:
            f.write(f"COM1={device}\n")

    def env(self):
        return dict(os.environ, XDG_CONFIG_HOME=self.xdg)

    def config(self, *args, stdin=None):
        subprocess.run([os.path.join(self.build, "brenko-config"), "--dir", self.prog, *args],
                       env=self.env(), input=stdin, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def set_up(self, check_interval, peer_name, peer_inbox, peer_outbox, phone, window, login=LOGIN):
        self.config("key", stdin=b"\n")
        for field, value in (("portName", "COM1"), ("checkInterval", check_interval),
                             ("answerRings", 1), ("dialAttempts", 3), ("retryPause", 0),
                             ("keepLog", 1)):
            self.config("set", field, str(value))
        # No window given: it stays all zero and never opens (brenko-config
        # refuses to be told one that never opens).
        self.config("station", "add", f"name={peer_name}", f"inboxDir={peer_inbox}",
                    f"outboxDir={peer_outbox}", f"phone={phone}", f"login={login}",
                    f"password={PASSWORD}", *([f"window={window}"] if window else []))

    def set_peer_option(self, option, value):
        """A per-station option (stations.opt) of the one far station."""
        self.config("station", "edit", "1", f"{option}={value}")

    def pair_with(self, other):
        """Pairs the two stations by hand (brenko-config pair export, then
        import on the far side), so that their next call runs under the pair
        key, as every call after their first does."""
        secret = os.path.join(self.home, "pair.key")
        with open(secret, "wb") as out:
            subprocess.run([os.path.join(self.build, "brenko-config"), "--dir", self.prog, "pair", "export", "1"],
                           env=self.env(), stdout=out, stderr=subprocess.PIPE, check=True)
        other.config("pair", "import", secret)
        os.remove(secret)

    def argv(self, basic=False):
        return [os.path.join(self.build, "brenko-terminal"), "--dir", self.prog,
                *(["--basic-protocol"] if basic else [])]


def make_pair(build, root, line, check_interval=1):
    """A calls B whenever its outbox holds a file (its window is open all day
    but 00:00); B never calls A (its window for A never opens)."""
    a = Station(build, root, "a", line.modem_a)
    b = Station(build, root, "b", line.modem_b)
    a.set_up(check_interval, "B", a.inbox, a.outbox, "1002", "00:00-24:00")
    b.set_up(check_interval, "A", b.inbox, b.outbox, "1001", None)
    return a, b
