"""Runs norva in a private tmux server and reads its screen (standard library only)."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

_RUNNER = """\
stty -g > stty.before
sh -c 'echo $$ > norva.pid; exec "$0"' "$NORVA"
echo $? > norva.exit
stty -g > stty.after
echo norva-ended
exec sleep 60
"""

_count = 0


def _known_term(name):
    return subprocess.run(["infocmp", name], capture_output=True).returncode == 0


class Failure(Exception):
    pass


class Pane:
    """One 80 x 25 (or other size) terminal with norva started in a scratch directory."""

    def __init__(self, binary, cols=80, rows=25, lang="C.UTF-8", term=None):
        global _count
        if term is None:
            term = "tmux-256color" if _known_term("tmux-256color") else "screen"
        _count += 1
        if shutil.which("tmux") is None:
            raise Failure("tmux is not installed")
        self.sock = "norva-pty-%d-%d" % (os.getpid(), _count)
        self.dir = tempfile.mkdtemp(prefix="norva-pty-")
        with open(os.path.join(self.dir, "run.sh"), "w") as f:
            f.write(_RUNNER)
        env = "env -i PATH=/usr/bin:/bin HOME=%s TERM=%s LANG=%s LC_ALL=%s NORVA=%s" % (
            self.dir, term, lang, lang, os.path.abspath(binary))
        self.tmux("new-session", "-d", "-s", "t", "-x", str(cols), "-y", str(rows),
                  "-c", self.dir, env + " sh run.sh")

    def tmux(self, *args):
        r = subprocess.run(["tmux", "-L", self.sock, "-f", "/dev/null"] + list(args),
                           capture_output=True, text=True, timeout=10)
        if r.returncode != 0:
            raise Failure("tmux %s: %s" % (" ".join(args), r.stderr.strip()))
        return r.stdout

    def lines(self):
        return self.tmux("capture-pane", "-p", "-t", "t").split("\n")

    def text(self):
        return "\n".join(self.lines())

    def info(self, fmt):
        return self.tmux("display-message", "-p", "-t", "t", fmt).strip()

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "t", *keys)

    def literal(self, text):
        self.tmux("send-keys", "-t", "t", "-l", text)

    def wait_for(self, what, predicate, timeout=5.0):
        end = time.monotonic() + timeout
        while True:
            if predicate():
                return
            if time.monotonic() > end:
                raise Failure("timed out waiting for %s; the screen:\n%s" % (what, self.text()))
            time.sleep(0.05)

    def file(self, name):
        try:
            with open(os.path.join(self.dir, name)) as f:
                return f.read().strip()
        except FileNotFoundError:
            return None

    def pid(self):
        self.wait_for("norva's pid", lambda: self.file("norva.pid"))
        return int(self.file("norva.pid"))

    def exit_code(self):
        code = self.file("norva.exit")
        return None if code is None else int(code)

    def wait_exit(self, timeout=5.0):
        self.wait_for("norva to end", lambda: self.file("stty.after") is not None
                      and "norva-ended" in self.text(), timeout)
        return self.exit_code()

    def check_restored(self):
        """The tty modes are as before, the program's screen is gone, the cursor shows."""
        if self.file("stty.before") != self.file("stty.after"):
            raise Failure("terminal modes not restored:\n%s\n%s"
                          % (self.file("stty.before"), self.file("stty.after")))
        if self.info("#{alternate_on}") != "0":
            raise Failure("still on the alternate screen")
        if self.info("#{cursor_flag}") != "1":
            raise Failure("cursor left hidden")
        if "NORVA" in self.text():
            raise Failure("the program's screen is still shown:\n" + self.text())

    def wait_title(self):
        def shown():
            lines = self.lines()
            return len(lines) > 9 and lines[9][19:].startswith(
                "NORVA VDJ Sequence Analysis Program")
        self.wait_for("the title screen at column 20, row 10", shown)

    def enter_past_title(self):
        """Enter leaves the title screen for whatever start-up screen comes next."""
        self.keys("Enter")
        self.wait_for("the title screen to go", lambda: "NORVA VDJ" not in self.text())

    def esc_until_exit(self):
        """Esc leaves each screen until the program ends; returns its exit code.
        The working-directory prompt and list take no Esc: Enter accepts them."""
        for _ in range(20):
            if self.exit_code() is not None:
                break
            text = self.text()
            if ("Press <Enter> to pick the working directory" in text
                    or "Currently Selected Directory:" in text):
                self.keys("Enter")
            else:
                self.keys("Escape")
            time.sleep(0.2)
        return self.wait_exit()

    def close(self):
        try:
            pid = int(self.file("norva.pid") or 0)
            if pid and self.exit_code() is None:
                os.kill(pid, signal.SIGKILL)
        except (ProcessLookupError, ValueError):
            pass
        subprocess.run(["tmux", "-L", self.sock, "-f", "/dev/null", "kill-server"],
                       capture_output=True, timeout=10)
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def expect(cond, message):
    if not cond:
        raise Failure(message)


def run(cases):
    """Runs (name, function) pairs; each gets the binary path. Exit status 1 if any fails."""
    binary = sys.argv[1]
    failed = 0
    for name, fn in cases:
        try:
            fn(binary)
            print("ok   %s" % name)
        except Failure as e:
            failed += 1
            print("FAIL %s: %s" % (name, e))
    sys.exit(1 if failed else 0)
