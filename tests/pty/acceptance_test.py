"""One experiment from start to end in a real 80 x 25 terminal, as a user runs it: start-up,
clean-up of raw reads, identification, a subset, the Excel table, the VJ table, the X and $
exports, Esc. Key screens are checked line by line and every output file byte for byte
against tests/fixtures/acceptance/expected/.

    acceptance_test.py NORVA [--write]   (--write stores this run's outputs as expected)
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptylib import Failure, Pane, expect, run  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "acceptance")
EXPECTED = os.path.join(FIXTURES, "expected")
WRITE = "--write" in sys.argv

# The files the run leaves in its directory besides its inputs, by host name.
OUTPUTS = ["EXP1C.FA", "ShortSeq.fa", "LongSeq.fa", "ContmSeq.fa", "EXP1ID.FA", "EXP1P.FA",
           "EXP1ID.TXT", "EXP1VJ.TXT", "EXP1P.TXT", "EXP1ID.SET"]
INPUTS = ["MMTRA.VDB", "MMTRA.JDB", "RAW.FA"]

TITLE_ROWS = {10: " " * 19 + "NORVA VDJ Sequence Analysis Program",
              18: " " * 27 + "Version 1.0 (Beta), Feb, 2014",
              20: " " * 24 + "Press <Enter> to continue"}

MENU = ["Options",
        "1. Clean Up the Sequences (DO THIS FIRST!!).",
        "2. Identify V, J and CDR3 for Each Sequence (DO THIS THIRD!!).",
        "3. Extract a Subset of Sequences.",
        "4. Convert Fasta file to Excel file.",
        "5. Create a summary VJ Excel Table.",
        "<ESC>. Quit."]

CLEAN_SUMMARY = ["Finished processing sequences from: RAW.FA",
                 "",
                 "Total No. of sequences analyzed = 12",
                 "",
                 "9 clean sequences are in EXP1C.FA",
                 "1 short sequences are in ShortSeq.FA.",
                 "1 long sequences are in LongSeq.FA.",
                 "1contaminating sequences are in ContmSeq.FA",
                 "It's a good idea to back up these files at this time",
                 "Press <Enter> to return to Main Menu"]

# Nine clean reads: five productive, one with a stop codon, one out of frame, one whose J end
# was spoiled (V and J found, "U") and one of random bases (nothing found, "U").
IDENTIFY_SUMMARY = ["No. of sequences analyzed :",
                    "",
                    "Finished the analysis of 9 sequences.",
                    "",
                    "      Productive :      5",
                    "    Unproductive :      4",
                    "      No V found :      1",
                    "      No J found :      1",
                    " V Cys not found :      0",
                    "J FGXG not found :      1",
                    "    Out of Frame :      1",
                    "     Term. Codon :      1",
                    "",
                    "Your processed data are in file :EXP1ID.FA",
                    "Press <ENTER> to continue"]

SUBSET_SUMMARY = ["Analyzing the sequences.  Be Patient...",
                  "No. of sequences analyzed:",
                  "",
                  "9 sequences were analyzed from EXP1ID.FA",
                  "5 sequences were output to file EXP1P.FA",
                  "",
                  "Press <Enter> to continue or <Esc> to return to Main menu."]

EXCEL_SUMMARY = ["Analyzing the sequences.  Be Patient...",
                 "No. of sequences analyzed:",
                 "",
                 "9 sequences have been analyzed from file EXP1ID.FA",
                 "Your results are in : EXP1ID.TXT",
                 "",
                 "Press <Enter> to continue or <Esc> to return to Main menu."]

# The two U records are not counted.
VJ_SUMMARY = ["Analyzing the sequences.  Be Patient...",
              "No. of sequences analyzed:",
              "",
              "7Sequences have been analyzed from fileEXP1ID.FA",
              "Your data have been output to file: EXP1VJ.TXT",
              "Press <Enter> to continue or <Esc> to return to Main menu."]

SET_SUMMARY = ["9Sequences have been analyzed from fileEXP1ID.FA",
               "Your data have been output to file: EXP1ID.SET",
               "Press <Enter> to continue or <Esc> to return to Main menu."]


def screen(p):
    """The screen's rows, trailing blanks and trailing empty rows dropped."""
    rows = [r.rstrip() for r in p.lines()]
    while rows and not rows[-1]:
        rows.pop()
    return rows


def shows(p, text):
    return any(text in r for r in p.lines())


def step(p, keys, until, literal=None, timeout=5.0):
    """Sends keys (or a typed text, then Enter), then waits for a row holding `until`."""
    if literal is not None:
        p.literal(literal)
    if keys:
        p.keys(*keys)
    p.wait_for(repr(until), lambda: shows(p, until), timeout)


def expect_block(p, block, what):
    """`block` stands on consecutive screen rows, each row exactly as given."""
    rows = screen(p)
    for i in range(len(rows) - len(block) + 1):
        if rows[i:i + len(block)] == block:
            return
    raise Failure("%s not on the screen as expected:\n%s\n--- the screen:\n%s"
                  % (what, "\n".join(block), "\n".join(rows)))


def grid_names(p):
    """The file names of a file list, in cell order (down the columns)."""
    rows = p.lines()[1:-2]
    names = []
    for col in range(0, 80, 13):
        for r in rows:
            cell = r[col:col + 12]
            if cell.strip():
                base, _, ext = cell.partition(".")
                names.append(base.strip() + ("." + ext.strip() if ext.strip() else ""))
    return names


def pick(p, name, until):
    """On a file list: moves the highlight to `name` and takes it with Enter."""
    p.wait_for("the file list", lambda: shows(p, "pick a file from this list"))
    names = grid_names(p)
    expect(name in names, "%s not in the list %s" % (name, names))
    p.keys(*(["Down"] * names.index(name) + ["Enter"]))
    p.wait_for(repr(until), lambda: shows(p, until))


def this_dir(p, until):
    """On a directory list: takes This.Dir.OK."""
    p.wait_for("the directory list", lambda: shows(p, "Currently Selected Directory:"))
    step(p, ["Enter"], until)


def start_up(p):
    p.wait_title()
    rows = p.lines()
    for n, text in TITLE_ROWS.items():
        expect(rows[n - 1].rstrip() == text, "title row %d: %r" % (n, rows[n - 1]))
    step(p, ["Enter"], "Press <Enter> to pick the working directory")
    step(p, ["Enter"], "Currently Selected Directory:")
    workdir = [r for r in p.lines() if r.startswith("Currently Selected Directory: ")][0]
    workdir = workdir[len("Currently Selected Directory: "):].rstrip()
    expect(workdir.startswith("C:\\TMP\\") and workdir.endswith("\\"), workdir)
    step(p, ["Enter"], "Choose One:")
    step(p, ["1"], "Press <Enter> for a list of V databases to choose from")
    step(p, ["Enter"], "Directory for: *.VDB")
    pick(p, "MMTRA.VDB", "Press <Enter> for a list of J databases to choose from")
    step(p, ["Enter"], "Directory for: *.JDB")
    pick(p, "MMTRA.JDB", "<ESC>. Quit.")
    expect(screen(p) == MENU, "the menu:\n" + p.text())
    return workdir


def clean_up(p, workdir):
    step(p, ["1"], "Press <ENTER> to Continue or <ESC> to Return to the Main Menu")
    step(p, ["Enter"], "Press <Enter> to load the Main FASTA File")
    step(p, ["Enter"], "Currently Selected Directory:")
    this_dir(p, "Directory for: %s*.FA" % workdir)
    pick(p, "RAW.FA", "Enter a sequence or press <Enter> to skip this option")
    # Typed in small letters: stored in capitals.
    step(p, ["Enter"], "Are your sequences positive strand: [Y] or [N]?",
         literal="gattacagattaca")
    step(p, ["N"], "What is the length of the SHORTEST useful RAW sequence[0 to 1000]:")
    step(p, ["Enter"], "What is the length of the LONGEST useful RAW sequence[>0 to 9999]:",
         literal="100")
    step(p, ["Enter"], "Press <Enter> to name the output file containing the cleaned up",
         literal="500")
    expect_block(p, ["The sequences will be converted to the positive strand.",
                     "",
                     "What is the length of the SHORTEST useful RAW sequence[0 to 1000]:",
                     "100",
                     "",
                     "Sequences shorter than 100 bases will be removed",
                     "",
                     "What is the length of the LONGEST useful RAW sequence[>0 to 9999]:",
                     "500",
                     "",
                     "Sequences longer than 500 bases will be removed",
                     "",
                     "Press <Enter> to name the output file containing the cleaned up "
                     "sequences."], "the clean-up answers")
    step(p, ["Enter"], "OR Enter a Legal Filename from the Keyboard:")
    step(p, ["Enter"], "Options for the Origin field in the output header:", literal="exp1c")
    step(p, ["2"], "Enter a name for the Origin field (Max 8 characters):")
    step(p, ["Enter"], "Press <Enter> to return to Main Menu", literal="B6Spleen")
    expect_block(p, CLEAN_SUMMARY, "the clean-up summary")
    step(p, ["Enter"], "<ESC>. Quit.")


def identify(p, workdir):
    step(p, ["2"], "Press <ENTER> to Continue or <ESC> to Return to the Main Menu")
    step(p, ["Enter"], "Press <Enter> to choose a Fasta file to input")
    step(p, ["Enter"], "Currently Selected Directory:")
    this_dir(p, "Directory for: %s*.FA" % workdir)
    pick(p, "EXP1C.FA", "Press <Enter> to name the file for output")
    step(p, ["Enter"], "Currently Selected Directory:")
    this_dir(p, "OR Enter a Legal Filename from the Keyboard:")
    step(p, ["Enter"], "Press <1>,<2> or <3>", literal="exp1id")
    expect(shows(p, "3. Keep the current name: B6Spleen"), p.text())
    step(p, ["3"], "Press <ENTER> to continue")
    expect_block(p, IDENTIFY_SUMMARY, "the identification summary")
    step(p, ["Enter"], "<ESC>. Quit.")


def subset(p, workdir):
    step(p, ["3"], "Press <Enter> to continue or <Esc> to return to Main menu.")
    step(p, ["Enter"], "Enter the header text/DNA sequence to search for:")
    step(p, ["Enter"], "S1=|P|  S2=", literal="|P|")
    expect_block(p, ["|P|", "S1=|P|  S2="], "the query and its echo")
    step(p, ["Space"], "Press <Enter> to choose a Fasta file to input")
    step(p, ["Enter"], "Currently Selected Directory:")
    this_dir(p, "Directory for: %s*.FA" % workdir)
    pick(p, "EXP1ID.FA", "Press <Enter> to choose a Fasta file to Output")
    step(p, ["Enter"], "Currently Selected Directory:")
    this_dir(p, "Enter a new filename NOT on this list (8 Char Max):")
    step(p, ["Enter"], "sequences were output to file", literal="exp1p")
    expect_block(p, SUBSET_SUMMARY, "the subset summary")
    step(p, ["Enter"], "<ESC>. Quit.")


def excel(p, workdir):
    step(p, ["4"], "Press <Enter> to choose a Fasta file to input")
    step(p, ["Enter"], "Currently Selected Directory:")
    this_dir(p, "Directory for: %s*.FA" % workdir)
    pick(p, "EXP1ID.FA", "Choose a mouse strain:")
    step(p, ["1"], "Your results are in : ")
    expect_block(p, EXCEL_SUMMARY, "the Excel table summary")
    step(p, ["Enter"], "<ESC>. Quit.")


def vj(p, workdir):
    step(p, ["5"], "Press \"Enter\" to continue.")
    step(p, ["Enter"], "Press <Enter> to choose a Fasta file to input")
    step(p, ["Enter"], "Currently Selected Directory:")
    this_dir(p, "Directory for: %s*.FA" % workdir)
    pick(p, "EXP1ID.FA", "Currently Selected Directory:")
    this_dir(p, "Enter a new filename NOT on this list (8 Char Max):")
    step(p, ["Enter"], "Your data have been output to file: ", literal="exp1vj")
    expect_block(p, VJ_SUMMARY, "the VJ table summary")
    step(p, ["Enter"], "<ESC>. Quit.")


def plain(p, workdir):
    step(p, ["X"], "Press <Enter> to choose a Fasta file to input")
    step(p, ["Enter"], "Currently Selected Directory:")
    this_dir(p, "Directory for: %s*.FA" % workdir)
    # No summary: straight back to the menu.
    pick(p, "EXP1P.FA", "<ESC>. Quit.")
    expect(screen(p) == MENU, "the menu after X:\n" + p.text())


def set_file(p):
    step(p, ["$"], "Press \"Enter\" to continue.")
    step(p, ["Enter"], "Press <Enter> to choose a Fasta file to input")
    step(p, ["Enter"], "Directory for: *.FA")
    pick(p, "EXP1ID.FA", "Your data have been output to file: ")
    expect_block(p, SET_SUMMARY, "the set file summary")
    step(p, ["Enter"], "<ESC>. Quit.")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def compare_outputs(p):
    left = sorted(n for n in os.listdir(p.dir)
                  if n not in INPUTS and n not in OUTPUTS and n not in (
                      "run.sh", "norva.pid", "norva.exit", "stty.before", "stty.after"))
    expect(not left, "unexpected files left: %s" % left)
    expect(read(os.path.join(p.dir, "RAW.FA")) == read(os.path.join(FIXTURES, "RAW.FA")),
           "the raw input was changed")
    if WRITE:
        os.makedirs(EXPECTED, exist_ok=True)
    for name in OUTPUTS:
        got = os.path.join(p.dir, name)
        expect(os.path.exists(got), "%s was not written" % name)
        if WRITE:
            shutil.copy(got, os.path.join(EXPECTED, name))
            continue
        want = read(os.path.join(EXPECTED, name))
        have = read(got)
        if have != want:
            at = next((i for i in range(min(len(have), len(want))) if have[i] != want[i]),
                      min(len(have), len(want)))
            raise Failure("%s differs from the expected file at byte %d:\n got  %r\n want %r"
                          % (name, at, have[max(0, at - 40):at + 40],
                             want[max(0, at - 40):at + 40]))


def one_experiment(binary):
    with Pane(binary) as p:
        for name in ("MMTRA.VDB", "MMTRA.JDB"):
            shutil.copy(os.path.join(ROOT, "data", name), os.path.join(p.dir, name))
        shutil.copy(os.path.join(FIXTURES, "RAW.FA"), os.path.join(p.dir, "RAW.FA"))
        workdir = start_up(p)
        clean_up(p, workdir)
        identify(p, workdir)
        subset(p, workdir)
        excel(p, workdir)
        vj(p, workdir)
        plain(p, workdir)
        set_file(p)
        p.keys("Escape")
        code = p.wait_exit()
        expect(code == 0, "exit code %s" % code)
        p.check_restored()
        compare_outputs(p)


if __name__ == "__main__":
    run([("one experiment from raw reads to every table", one_experiment)])
