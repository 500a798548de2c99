"""Dialogs in a real terminal: a resize while a dialog waits redraws it and the dialog goes
on where it was; without a UTF-8 locale the picker shows ASCII stand-ins for its bar and
arrows."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptylib import Pane, expect, run  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
EXPECTED = os.path.join(ROOT, "tests", "fixtures", "acceptance", "expected")
ENLARGE = "Please enlarge the terminal to at least 80 x 25"


def databases(p, extra=()):
    for name in ("MMTRA.VDB", "MMTRA.JDB"):
        shutil.copy(os.path.join(ROOT, "data", name), os.path.join(p.dir, name))
    for name in extra:
        shutil.copy(os.path.join(ROOT, "data", "MMTRA.VDB"), os.path.join(p.dir, name))


def shrink_and_enlarge(p, redrawn):
    """Too small a terminal shows the request alone; back at 80 x 25 the dialog is drawn
    again (tmux cut the rows and columns away, so only a redraw brings them back), and a
    larger terminal keeps it at the top left."""
    before = p.screen()
    p.resize(60, 20)
    p.wait_for("the request to enlarge", lambda: p.lines()[0].startswith(ENLARGE[:60]))
    p.resize(80, 25)
    p.wait_for("the dialog redrawn", redrawn)
    expect(p.screen() == before, "not redrawn as it was:\n%s\n---\n%s"
           % ("\n".join(before), p.text()))
    p.resize(100, 30)
    p.wait_for("the dialog at 100 x 30", lambda: p.info("#{window_width}") == "100")
    p.wait_for("the dialog at 100 x 30", lambda: p.screen() == before)


def resize_at_file_list(binary):
    with Pane(binary) as p:
        databases(p, ["ZZ.VDB"])
        p.wait_title()
        p.step(["Enter"], "Press <Enter> to pick the working directory")
        p.step(["Enter"], "Currently Selected Directory:")
        p.step(["Enter"], "Choose One:")
        p.step(["1"], "Press <Enter> for a list of V databases to choose from")
        p.step(["Enter"], "Directory for: *.VDB")
        p.keys("Down")
        p.wait_for("the highlight on cell 2", lambda: p.highlighted_row() == 3)
        shrink_and_enlarge(p, lambda: p.shows("pick a file from this list"))
        expect(p.lines()[2].startswith("ZZ      .VDB\u2590"), p.text())
        expect(p.highlighted_row() == 3, "the highlight moved with the resize")
        # The list still answers: Up, Down, Enter.
        p.keys("Up")
        p.wait_for("the highlight on cell 1", lambda: p.highlighted_row() == 2)
        p.keys("Down", "Enter")
        p.step([], "Press <Enter> for a list of J databases to choose from")
        p.step(["Enter"], "Directory for: *.JDB")
        p.step(["Enter"], "<ESC>. Quit.")
        p.keys("Escape")
        code = p.wait_exit()
        expect(code == 0, "exit code %s" % code)
        p.check_restored()


def resize_at_strain_question(binary):
    """The Excel export's strain question, redrawn, then answered: the table carries it."""
    with Pane(binary) as p:
        databases(p)
        shutil.copy(os.path.join(EXPECTED, "EXP1ID.FA"), os.path.join(p.dir, "EXP1ID.FA"))
        workdir = p.start_up()
        p.step(["4"], "Press <Enter> to choose a Fasta file to input")
        p.step(["Enter"], "Currently Selected Directory:")
        p.this_dir("Directory for: %s*.FA" % workdir)
        p.pick("EXP1ID.FA", "4. Unknown.")
        shrink_and_enlarge(p, lambda: p.shows("4. Unknown."))
        p.expect_block(["Choose a mouse strain:", "", "1. C57BL/6.", "2. 129.", "3. C57BL/10.",
                        "4. Unknown."], "the strain question")
        p.step(["2"], "Your results are in : EXP1ID.TXT")
        p.step(["Enter"], "<ESC>. Quit.")
        p.keys("Escape")
        expect(p.wait_exit() == 0, "exit code %s" % p.exit_code())
        with open(os.path.join(p.dir, "EXP1ID.TXT"), "rb") as f:
            rows = f.read().split(b"\r\n")[1:-1]
        expect(rows and all(r.split(b",")[4] == b"129" for r in rows),
               "strain column: %r" % [r.split(b",")[4] for r in rows])


def resize_while_typing_a_name(binary):
    """Half a file name typed, a resize, then the rest: the echo is redrawn and the whole
    name is taken."""
    with Pane(binary) as p:
        databases(p)
        shutil.copy(os.path.join(EXPECTED, "EXP1C.FA"), os.path.join(p.dir, "EXP1C.FA"))
        workdir = p.start_up()
        p.step(["2"], "Press <ENTER> to Continue or <ESC> to Return to the Main Menu")
        p.step(["Enter"], "Press <Enter> to choose a Fasta file to input")
        p.step(["Enter"], "Currently Selected Directory:")
        p.this_dir("Directory for: %s*.FA" % workdir)
        p.pick("EXP1C.FA", "Press <Enter> to name the file for output")
        p.step(["Enter"], "Currently Selected Directory:")
        p.this_dir("OR Enter a Legal Filename from the Keyboard:")
        prompt = "OR Enter a Legal Filename from the Keyboard: EXP"
        p.step([], prompt, literal="EXP")
        shrink_and_enlarge(p, lambda: p.shows(prompt))
        p.step(["Enter"], "Press <1>,<2> or <3>", literal="2")
        p.step(["1"], "Your processed data are in file :EXP2.FA")
        p.step(["Enter"], "<ESC>. Quit.")
        p.keys("Escape")
        expect(p.wait_exit() == 0, "exit code %s" % p.exit_code())
        expect(os.path.exists(os.path.join(p.dir, "EXP2.FA")), sorted(os.listdir(p.dir)))


def ascii_stand_ins(binary):
    """C locale: the bar (222) is #, the arrows 24-27 are ^ v > <."""
    with Pane(binary, lang="C", term="screen") as p:
        databases(p)
        p.wait_title()
        p.step(["Enter"], "Press <Enter> to pick the working directory")
        p.step(["Enter"], "Currently Selected Directory:")
        lines = p.lines()
        expect(lines[1].rstrip() == "This.Dir.OK #", lines[1])
        expect(lines[4].startswith("New.Drive   #"), lines[4])
        expect(lines[24].rstrip() == "Use ^v>< and ENTER to Select Directory on this List.",
               lines[24])
        p.step(["Enter"], "Choose One:")
        p.step(["1"], "Press <Enter> for a list of V databases to choose from")
        p.step(["Enter"], "Directory for: *.VDB")
        lines = p.lines()
        expect(lines[1].rstrip() == "MMTRA   .VDB#", lines[1])
        expect(lines[24].rstrip() == "Use ^v>< and the ENTER key to pick a file from this list",
               lines[24])
        expect(all(ord(c) < 128 for c in p.text()), "non-ASCII on the screen:\n" + p.text())
        p.step(["Enter"], "Press <Enter> for a list of J databases to choose from")
        p.step(["Enter"], "Directory for: *.JDB")
        p.step(["Enter"], "<ESC>. Quit.")
        p.keys("Escape")
        expect(p.wait_exit() == 0, "exit code %s" % p.exit_code())
        p.check_restored()


if __name__ == "__main__":
    run([("resize at a file list", resize_at_file_list),
         ("resize at the strain question", resize_at_strain_question),
         ("resize while a name is typed", resize_while_typing_a_name),
         ("ASCII stand-ins without a UTF-8 locale", ascii_stand_ins)])
