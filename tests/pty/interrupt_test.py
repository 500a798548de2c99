"""SIGTERM, SIGHUP and Ctrl-C while an operation has its outputs open: the terminal is
restored, the exit code is 128 + the signal, no temporary output file is left, and every
target that existed keeps its old content."""

import os
import random
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptylib import Pane, expect, run  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "acceptance")
OLD = b">OLD\r\nACGT\r\n"
CLEAN_HEADER = ">SIMUL%08d |--------|No V      |No J    |-|0   |0   |\r\n"
BIG_RECORDS = 400000


def big_input(path):
    """Clean records of random bases: nothing is found in them, so each one costs the
    whole search, and the run lasts long enough to be stopped in the middle."""
    rng = random.Random(7)
    pool = ["".join(rng.choice("ACGT") for _ in range(200)) for _ in range(1000)]
    with open(path, "wb") as f:
        for i in range(BIG_RECORDS):
            f.write((CLEAN_HEADER % i + pool[i % 1000] + "\r\n").encode())


def temporaries(p):
    return sorted(n for n in os.listdir(p.dir) if ".norva-tmp-" in n)


def started_writing(p):
    try:
        return any(os.path.getsize(os.path.join(p.dir, n)) > 0 for n in temporaries(p))
    except FileNotFoundError:
        return False


def read(p, name):
    with open(os.path.join(p.dir, name), "rb") as f:
        return f.read()


def setup(p, targets):
    for name in ("MMTRA.VDB", "MMTRA.JDB"):
        shutil.copy(os.path.join(ROOT, "data", name), os.path.join(p.dir, name))
    for name in targets:
        with open(os.path.join(p.dir, name), "wb") as f:
            f.write(OLD)


def interrupt(p, how):
    if how == "ctrl-c":
        p.keys("C-c")
    else:
        os.kill(p.pid(), how)


def expect_clean_end(p, code, targets):
    got = p.wait_exit()
    expect(got == code, "exit code %s, expected %d" % (got, code))
    p.check_restored()
    expect(not temporaries(p), "temporary files left: %s" % temporaries(p))
    for name in targets:
        expect(read(p, name) == OLD, "%s lost its old content: %r" % (name, read(p, name)[:80]))


def identify_until_origin(p, workdir, input_name):
    p.step(["2"], "Press <ENTER> to Continue or <ESC> to Return to the Main Menu")
    p.step(["Enter"], "Press <Enter> to choose a Fasta file to input")
    p.step(["Enter"], "Currently Selected Directory:")
    p.this_dir("Directory for: %s*.FA" % workdir)
    p.pick(input_name, "Press <Enter> to name the file for output")
    p.step(["Enter"], "Currently Selected Directory:")
    p.this_dir("OR Enter a Legal Filename from the Keyboard:")
    # OUT.FA exists: the dialog warns, Y replaces it.
    p.step(["Enter"], "Warning! File Exists!", literal="OUT")
    p.step(["y"], "Options for the Origin field in the output header:")


def during_identification_run(how, code):
    """Stopped in the middle of the record loop: the output is half written in its
    temporary file; the signal (or Ctrl-C) then ends the run at its next progress figure."""
    def case(binary):
        with Pane(binary) as p:
            setup(p, ["OUT.FA"])
            big_input(os.path.join(p.dir, "BIG.FA"))
            workdir = p.start_up()
            identify_until_origin(p, workdir, "BIG.FA")
            pid = p.pid()
            p.keys("1")
            # The whole run takes a fraction of a second: a screen capture is too slow
            # to catch it, the first bytes of its temporary are not.
            end = time.monotonic() + 10
            while not started_writing(p) and time.monotonic() < end:
                time.sleep(0.001)
            os.kill(pid, signal.SIGSTOP)
            try:
                expect(not p.shows("Finished the analysis"), "the run ended before the stop")
                temp = temporaries(p)
                expect(len(temp) == 1 and temp[0].startswith(".OUT.FA.norva-tmp-"),
                       "temporary files: %s" % temp)
                expect(len(read(p, temp[0])) > 0, "nothing written yet")
                expect(read(p, "OUT.FA") == OLD, "the target was touched during the run")
                interrupt(p, how)
            finally:
                os.kill(pid, signal.SIGCONT)
            expect_clean_end(p, code, ["OUT.FA"])
            expect(os.path.getsize(os.path.join(p.dir, "BIG.FA")) > 0, "the input is gone")
    return case


def at_identification_origin(how, code):
    def case(binary):
        with Pane(binary) as p:
            setup(p, ["OUT.FA"])
            shutil.copy(os.path.join(FIXTURES, "expected", "EXP1C.FA"),
                        os.path.join(p.dir, "EXP1C.FA"))
            workdir = p.start_up()
            identify_until_origin(p, workdir, "EXP1C.FA")
            expect([n for n in temporaries(p) if n.startswith(".OUT.FA.norva-tmp-")],
                   "no temporary output while the Origin question waits: %s"
                   % os.listdir(p.dir))
            interrupt(p, how)
            expect_clean_end(p, code, ["OUT.FA"])
    return case


def at_clean_up_origin(how, code):
    """The clean file and the three side files are open while the Origin question waits."""
    targets = ["EXP1C.FA", "ShortSeq.fa", "LongSeq.fa", "ContmSeq.fa"]

    def case(binary):
        with Pane(binary) as p:
            setup(p, targets)
            shutil.copy(os.path.join(FIXTURES, "RAW.FA"), os.path.join(p.dir, "RAW.FA"))
            workdir = p.start_up()
            p.step(["1"], "Press <ENTER> to Continue or <ESC> to Return to the Main Menu")
            p.step(["Enter"], "Press <Enter> to load the Main FASTA File")
            p.step(["Enter"], "Currently Selected Directory:")
            p.this_dir("Directory for: %s*.FA" % workdir)
            p.pick("RAW.FA", "Enter a sequence or press <Enter> to skip this option")
            p.step(["Enter"], "Are your sequences positive strand", literal="GATTACA")
            p.step(["N"], "SHORTEST useful RAW sequence")
            p.step(["Enter"], "LONGEST useful RAW sequence", literal="100")
            p.step(["Enter"], "Press <Enter> to name the output file", literal="500")
            p.step(["Enter"], "OR Enter a Legal Filename from the Keyboard:")
            p.step(["Enter"], "Warning! File Exists!", literal="EXP1C")
            p.step(["Y"], "Options for the Origin field in the output header:")
            temp = temporaries(p)
            expect(len(temp) == 4, "four temporary outputs expected: %s" % temp)
            interrupt(p, how)
            expect_clean_end(p, code, targets)
    return case


if __name__ == "__main__":
    run([("SIGTERM in the middle of an identification run",
          during_identification_run(signal.SIGTERM, 143)),
         ("SIGHUP in the middle of an identification run",
          during_identification_run(signal.SIGHUP, 129)),
         ("Ctrl-C in the middle of an identification run",
          during_identification_run("ctrl-c", 130)),
         ("SIGTERM at the identification's Origin question",
          at_identification_origin(signal.SIGTERM, 143))] +
        # Every signal whose default action ends the process takes the same way out.
        [("%s at the identification's Origin question" % signal.Signals(sig).name,
          at_identification_origin(sig, 128 + sig))
         for sig in (signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM,
                     signal.SIGPIPE, signal.SIGXFSZ, signal.SIGVTALRM, signal.SIGRTMIN)] +
        [("SIGHUP at the clean-up's Origin question, four outputs open",
          at_clean_up_origin(signal.SIGHUP, 129)),
         ("Ctrl-C at the clean-up's Origin question, four outputs open",
          at_clean_up_origin("ctrl-c", 130))])
