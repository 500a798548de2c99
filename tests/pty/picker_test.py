"""The picker in a real terminal: choose the working directory, then pick a database file
with the arrow keys, and see the highlight move on the screen."""

import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptylib import Pane, expect, run  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")
HIGHLIGHT = "\x1b[90m\x1b[46m"  # dark grey on cyan: attribute 07h + 49


def highlighted_row(p):
    """The screen row (1-based) whose first cell carries the highlight."""
    rows = p.tmux("capture-pane", "-p", "-e", "-t", "t").split("\n")
    for i, row in enumerate(rows):
        if row.startswith(HIGHLIGHT) or re.match(r"^\x1b\[[0-9;]*m*" + re.escape(HIGHLIGHT), row):
            return i + 1
    return None


def pick_database_with_arrows(binary):
    with Pane(binary) as p:
        shutil.copy(os.path.join(DATA, "MMTRA.VDB"), os.path.join(p.dir, "MMTRA.VDB"))
        shutil.copy(os.path.join(DATA, "MMTRA.VDB"), os.path.join(p.dir, "ZZ.VDB"))
        shutil.copy(os.path.join(DATA, "MMTRA.JDB"), os.path.join(p.dir, "MMTRA.JDB"))
        p.wait_title()
        p.keys("Enter")
        p.wait_for("the working-directory prompt",
                   lambda: "Press <Enter> to pick the working directory" in p.text())
        p.keys("Enter")
        p.wait_for("the directory list", lambda: "Currently Selected Directory:" in p.text())
        expect(p.lines()[1].startswith("This.Dir.OK \u2590"), p.text())
        expect(highlighted_row(p) == 2, "This.Dir.OK carries the highlight")
        p.keys("Enter")
        p.wait_for("the chain menu", lambda: "Choose One:" in p.text())
        p.keys("1")
        p.wait_for("the V prompt", lambda: "list of V databases" in p.text())
        p.keys("Enter")
        p.wait_for("the V list", lambda: "Directory for: *.VDB" in p.text())
        lines = p.lines()
        expect(lines[1].startswith("MMTRA   .VDB\u2590"), p.text())
        expect(lines[2].startswith("ZZ      .VDB\u2590"), p.text())
        expect(highlighted_row(p) == 2, "cell 1 highlighted")
        p.keys("Down")
        p.wait_for("the highlight on cell 2", lambda: highlighted_row(p) == 3)
        p.keys("Down")  # no wrap-around past the last cell
        p.keys("Up")
        p.wait_for("the highlight back on cell 1", lambda: highlighted_row(p) == 2)
        p.keys("Down", "Enter")
        p.wait_for("the J prompt", lambda: "list of J databases" in p.text())
        p.keys("Enter")
        p.wait_for("the J list", lambda: "Directory for: *.JDB" in p.text())
        p.keys("Enter")
        p.wait_for("the menu", lambda: "<ESC>. Quit." in p.text())
        p.keys("Escape")
        code = p.wait_exit()
        expect(code == 0, "exit code %s" % code)
        p.check_restored()


if __name__ == "__main__":
    run([("pick a database with the arrow keys", pick_database_with_arrows)])
