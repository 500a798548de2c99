"""Runs norva in a private tmux server and reads its screen (standard library only)."""

import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# A typed Ctrl-C is SIGINT to the whole foreground group, this shell included,
# as it is to a script that runs norva: the shell waits on and keeps going.
_RUNNER = """\
trap : INT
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


def _scratch_dir():
    """A new directory whose name is a valid 8.3 name ("np" and six letters or digits),
    so that the program names it as it is. A long name would get an alias, whose number
    can depend on the siblings when two aliases collide: other tests' directories coming
    and going in the same parent must never move a running test's working directory."""
    parent = tempfile.gettempdir()
    for _ in range(1000):
        name = "np" + "".join(random.choice("abcdefghijklmnopqrstuvwxyz0123456789")
                              for _ in range(6))
        try:
            os.mkdir(os.path.join(parent, name), 0o700)
            return os.path.join(parent, name)
        except FileExistsError:
            continue
    raise Failure("no scratch directory in " + parent)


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
        self.dir = _scratch_dir()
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

    # Dialog helpers: wait for screen texts, never for time.

    def screen(self):
        """The screen's rows, trailing blanks and trailing empty rows dropped."""
        rows = [r.rstrip() for r in self.lines()]
        while rows and not rows[-1]:
            rows.pop()
        return rows

    def shows(self, text):
        return any(text in r for r in self.lines())

    def step(self, keys, until, literal=None, timeout=5.0):
        """Types `literal` (if any), sends `keys`, then waits for a row holding `until`."""
        if literal is not None:
            self.literal(literal)
        if keys:
            self.keys(*keys)
        self.wait_for(repr(until), lambda: self.shows(until), timeout)

    def expect_block(self, block, what):
        """`block` stands on consecutive screen rows, each row exactly as given."""
        rows = self.screen()
        for i in range(len(rows) - len(block) + 1):
            if rows[i:i + len(block)] == block:
                return
        raise Failure("%s not on the screen as expected:\n%s\n--- the screen:\n%s"
                      % (what, "\n".join(block), "\n".join(rows)))

    def grid_names(self):
        """The names of a file list, in cell order (down the columns)."""
        rows = self.lines()[1:-2]
        names = []
        for col in range(0, 80, 13):
            for r in rows:
                cell = r[col:col + 12]
                if cell.strip():
                    base, _, ext = cell.partition(".")
                    names.append(base.strip() + ("." + ext.strip() if ext.strip() else ""))
        return names

    def pick(self, name, until):
        """On a file list: moves the highlight to `name`, takes it with Enter, waits for
        `until`."""
        self.wait_for("the file list", lambda: self.shows("pick a file from this list"))
        names = self.grid_names()
        if name not in names:
            raise Failure("%s not in the list %s" % (name, names))
        self.keys(*(["Down"] * names.index(name) + ["Enter"]))
        self.wait_for(repr(until), lambda: self.shows(until))

    def this_dir(self, until):
        """On a directory list: takes This.Dir.OK, waits for `until`."""
        self.wait_for("the directory list",
                      lambda: self.shows("Currently Selected Directory:"))
        self.step(["Enter"], until)

    def highlighted_row(self):
        """The screen row (1-based) whose first cell carries the picker's highlight (dark
        grey on cyan: attribute 07h + 49), or None."""
        rows = self.tmux("capture-pane", "-p", "-e", "-t", "t").split("\n")
        mark = "\x1b[90m\x1b[46m"
        for i, row in enumerate(rows):
            if row.startswith(mark) or re.match(r"^\x1b\[[0-9;]*m*" + re.escape(mark), row):
                return i + 1
        return None

    def resize(self, cols, rows):
        self.tmux("resize-window", "-t", "t", "-x", str(cols), "-y", str(rows))

    def start_up(self):
        """From the title screen to the menu: this directory, chain 1, the first .VDB and
        .JDB of the list. Returns the working directory as the program names it."""
        self.wait_title()
        self.step(["Enter"], "Press <Enter> to pick the working directory")
        self.step(["Enter"], "Currently Selected Directory:")
        prefix = "Currently Selected Directory: "
        workdir = [r for r in self.lines() if r.startswith(prefix)][0][len(prefix):].rstrip()
        self.step(["Enter"], "Choose One:")
        self.step(["1"], "Press <Enter> for a list of V databases to choose from")
        self.step(["Enter"], "Directory for: *.VDB")
        self.step(["Enter"], "Press <Enter> for a list of J databases to choose from")
        self.step(["Enter"], "Directory for: *.JDB")
        self.step(["Enter"], "<ESC>. Quit.")
        return workdir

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
