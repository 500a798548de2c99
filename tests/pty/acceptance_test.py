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

CREDIT_COLUMNS = {12: 26, 13: 22, 14: 25, 15: 26, 16: 28}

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


def back_to_menu(p):
    """Enter leaves a summary for the menu, drawn alone on a cleared screen."""
    p.step(["Enter"], "<ESC>. Quit.")
    expect(p.screen() == MENU, "the menu:\n" + p.text())


def start_up(p):
    p.wait_title()
    rows = p.lines()
    for n, text in TITLE_ROWS.items():
        expect(rows[n - 1].rstrip() == text, "title row %d: %r" % (n, rows[n - 1]))
    for n, col in CREDIT_COLUMNS.items():
        expect(rows[n - 1][:col - 1].strip() == "" and rows[n - 1][col - 1] != " ",
               "credit line %d does not start at column %d: %r" % (n, col, rows[n - 1]))
    expect(all(not rows[n - 1].strip() for n in (11, 17, 19)), "title spacing:\n" + p.text())
    p.step(["Enter"], "Press <Enter> to pick the working directory")
    p.step(["Enter"], "Currently Selected Directory:")
    workdir = [r for r in p.lines() if r.startswith("Currently Selected Directory: ")][0]
    workdir = workdir[len("Currently Selected Directory: "):].rstrip()
    expect(workdir.startswith("C:\\TMP\\") and workdir.endswith("\\"), workdir)
    p.step(["Enter"], "Choose One:")
    p.step(["1"], "Press <Enter> for a list of V databases to choose from")
    p.step(["Enter"], "Directory for: *.VDB")
    p.pick("MMTRA.VDB", "Press <Enter> for a list of J databases to choose from")
    p.step(["Enter"], "Directory for: *.JDB")
    p.pick("MMTRA.JDB", "<ESC>. Quit.")
    expect(p.screen() == MENU, "the menu:\n" + p.text())
    return workdir


def clean_up(p, workdir):
    p.step(["1"], "Press <ENTER> to Continue or <ESC> to Return to the Main Menu")
    p.step(["Enter"], "Press <Enter> to load the Main FASTA File")
    p.step(["Enter"], "Currently Selected Directory:")
    p.this_dir("Directory for: %s*.FA" % workdir)
    p.pick("RAW.FA", "Enter a sequence or press <Enter> to skip this option")
    # Typed in small letters: stored in capitals.
    p.step(["Enter"], "Are your sequences positive strand: [Y] or [N]?",
         literal="gattacagattaca")
    p.step(["N"], "What is the length of the SHORTEST useful RAW sequence[0 to 1000]:")
    p.step(["Enter"], "What is the length of the LONGEST useful RAW sequence[>0 to 9999]:",
         literal="100")
    p.step(["Enter"], "Press <Enter> to name the output file containing the cleaned up",
         literal="500")
    p.expect_block(["The sequences will be converted to the positive strand.",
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
    p.step(["Enter"], "OR Enter a Legal Filename from the Keyboard:")
    p.step(["Enter"], "Options for the Origin field in the output header:", literal="exp1c")
    p.step(["2"], "Enter a name for the Origin field (Max 8 characters):")
    p.step(["Enter"], "Press <Enter> to return to Main Menu", literal="B6Spleen")
    p.expect_block(CLEAN_SUMMARY, "the clean-up summary")
    back_to_menu(p)


def identify(p, workdir):
    p.step(["2"], "Press <ENTER> to Continue or <ESC> to Return to the Main Menu")
    p.step(["Enter"], "Press <Enter> to choose a Fasta file to input")
    p.step(["Enter"], "Currently Selected Directory:")
    p.this_dir("Directory for: %s*.FA" % workdir)
    p.pick("EXP1C.FA", "Press <Enter> to name the file for output")
    p.step(["Enter"], "Currently Selected Directory:")
    p.this_dir("OR Enter a Legal Filename from the Keyboard:")
    p.step(["Enter"], "Press <1>,<2> or <3>", literal="exp1id")
    expect(p.shows("3. Keep the current name: B6Spleen"), p.text())
    p.step(["3"], "Press <ENTER> to continue")
    p.expect_block(IDENTIFY_SUMMARY, "the identification summary")
    back_to_menu(p)


def subset(p, workdir):
    p.step(["3"], "Press <Enter> to continue or <Esc> to return to Main menu.")
    p.step(["Enter"], "Enter the header text/DNA sequence to search for:")
    p.step(["Enter"], "S1=|P|  S2=", literal="|P|")
    p.expect_block(["|P|", "S1=|P|  S2="], "the query and its echo")
    p.step(["Space"], "Press <Enter> to choose a Fasta file to input")
    p.step(["Enter"], "Currently Selected Directory:")
    p.this_dir("Directory for: %s*.FA" % workdir)
    p.pick("EXP1ID.FA", "Press <Enter> to choose a Fasta file to Output")
    p.step(["Enter"], "Currently Selected Directory:")
    p.this_dir("Enter a new filename NOT on this list (8 Char Max):")
    p.step(["Enter"], "sequences were output to file", literal="exp1p")
    p.expect_block(SUBSET_SUMMARY, "the subset summary")
    back_to_menu(p)


def excel(p, workdir):
    p.step(["4"], "Press <Enter> to choose a Fasta file to input")
    p.step(["Enter"], "Currently Selected Directory:")
    p.this_dir("Directory for: %s*.FA" % workdir)
    p.pick("EXP1ID.FA", "Choose a mouse strain:")
    p.step(["1"], "Your results are in : ")
    p.expect_block(EXCEL_SUMMARY, "the Excel table summary")
    back_to_menu(p)


def vj(p, workdir):
    p.step(["5"], "Press \"Enter\" to continue.")
    p.step(["Enter"], "Press <Enter> to choose a Fasta file to input")
    p.step(["Enter"], "Currently Selected Directory:")
    p.this_dir("Directory for: %s*.FA" % workdir)
    p.pick("EXP1ID.FA", "Currently Selected Directory:")
    p.this_dir("Enter a new filename NOT on this list (8 Char Max):")
    p.step(["Enter"], "Your data have been output to file: ", literal="exp1vj")
    p.expect_block(VJ_SUMMARY, "the VJ table summary")
    back_to_menu(p)


def plain(p, workdir):
    p.step(["X"], "Press <Enter> to choose a Fasta file to input")
    p.step(["Enter"], "Currently Selected Directory:")
    p.this_dir("Directory for: %s*.FA" % workdir)
    # No summary: straight back to the menu.
    p.pick("EXP1P.FA", "<ESC>. Quit.")
    expect(p.screen() == MENU, "the menu after X:\n" + p.text())


def set_file(p):
    p.step(["$"], "Press \"Enter\" to continue.")
    p.step(["Enter"], "Press <Enter> to choose a Fasta file to input")
    p.step(["Enter"], "Directory for: *.FA")
    p.pick("EXP1ID.FA", "Your data have been output to file: ")
    p.expect_block(SET_SUMMARY, "the set file summary")
    back_to_menu(p)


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
