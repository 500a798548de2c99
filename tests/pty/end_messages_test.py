"""The documented early ends in a real terminal: the line the program ends with stays on the
terminal after it has given the screen back, and the exit code is 0."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptylib import Pane, expect, run  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")


def to_chain(p):
    p.wait_title()
    p.step(["Enter"], "Press <Enter> to pick the working directory")
    p.step(["Enter"], "Currently Selected Directory:")
    p.step(["Enter"], "Choose One:")


def ends_with(p, line):
    """The program has ended with code 0, the terminal is the user's again, and `line`
    stands on it, above the runner's own end mark."""
    code = p.wait_exit(timeout=10)
    expect(code == 0, "exit code %s" % code)
    p.check_restored()
    rows = [r.rstrip() for r in p.lines()]
    expect(line in rows, "%r not on the terminal after the end:\n%s" % (line, p.text()))
    expect(rows.index(line) < rows.index("norva-ended"), "printed after the end:\n" + p.text())


def chain_under_development(binary):
    for key in "234":
        with Pane(binary) as p:
            to_chain(p)
            p.keys(key)
            ends_with(p, "Under development!!")


def no_v_database(binary):
    with Pane(binary) as p:
        to_chain(p)
        p.step(["1"], "Press <Enter> for a list of V databases to choose from")
        p.keys("Enter")  # an empty list: a beep, two seconds, the end
        ends_with(p, "No V databases present")


def no_j_database(binary):
    with Pane(binary) as p:
        shutil.copy(os.path.join(DATA, "MMTRA.VDB"), os.path.join(p.dir, "MMTRA.VDB"))
        to_chain(p)
        p.step(["1"], "Press <Enter> for a list of V databases to choose from")
        p.step(["Enter"], "Directory for: *.VDB")
        p.step(["Enter"], "Press <Enter> for a list of J databases to choose from")
        p.keys("Enter")
        ends_with(p, "No J databases present")


def esc_at_the_chain_says_nothing(binary):
    with Pane(binary) as p:
        to_chain(p)
        p.keys("Escape")
        code = p.wait_exit()
        expect(code == 0, "exit code %s" % code)
        p.check_restored()
        rows = [r for r in (r.rstrip() for r in p.lines()) if r]
        expect(rows == ["norva-ended"], "nothing but the end mark:\n" + p.text())


if __name__ == "__main__":
    run([("chains 2-4: Under development!!", chain_under_development),
         ("no V database", no_v_database),
         ("no J database", no_j_database),
         ("Esc at the chain prints nothing", esc_at_the_chain_says_nothing)])
