"""An input swapped for a FIFO between the file list and Enter: no hang, but the error
line on the restored terminal, naming the DOS path and the host path, with bytes a
terminal would act on shown escaped."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptylib import Pane, expect, run  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def swapped_for_fifo(host_name, shown_host_name):
    def case(binary):
        with Pane(binary) as p:
            for name in ("MMTRA.VDB", "MMTRA.JDB"):
                shutil.copy(os.path.join(ROOT, "data", name), os.path.join(p.dir, name))
            path = os.path.join(os.fsencode(p.dir), host_name)
            with open(path, "wb") as f:
                f.write(b">a\r\nACGT\r\n")
            workdir = p.start_up()
            p.step(["X"], "Press <Enter> to choose a Fasta file to input")
            p.step(["Enter"], "Currently Selected Directory:")
            p.this_dir("Directory for: %s*.FA" % workdir)
            names = p.grid_names()
            expect(len(names) == 1, "one file listed: %s" % names)
            os.unlink(path)
            os.mkfifo(path)
            p.keys("Enter")
            code = p.wait_exit()
            expect(code == 5, "exit code %s, expected 5" % code)
            p.check_restored()
            want = "Runtime error 5: file access denied (not a regular file): %s%s (%s/%s)" % (
                workdir, names[0], p.dir, shown_host_name)
            # -J joins the line the terminal wrapped at 80 columns.
            shown = p.tmux("capture-pane", "-p", "-J", "-t", "t").split("\n")
            expect(want in shown, "expected %r on the terminal:\n%s" % (want, p.text()))
    return case


if __name__ == "__main__":
    run([("an input swapped for a FIFO", swapped_for_fifo(b"RUN1.FA", "RUN1.FA")),
         ("a name with a C1 control and a byte that is no UTF-8",
          swapped_for_fifo(b"r\xc2\x9bn\x82.fa", "r\\xC2\\x9Bn\\x82.fa"))])
