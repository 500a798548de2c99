"""Signals and Ctrl-C end norva with 128 + the signal number and a restored terminal."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptylib import Pane, expect, run  # noqa: E402


def ends_with(how, expected, after_title=False):
    def case(binary):
        with Pane(binary) as p:
            p.wait_title()
            if after_title:
                p.enter_past_title()
            if how == "ctrl-c":
                p.keys("C-c")
            else:
                os.kill(p.pid(), how)
            code = p.wait_exit()
            expect(code == expected, "exit code %s, expected %d" % (code, expected))
            p.check_restored()
    return case


if __name__ == "__main__":
    run([("SIGHUP at the title screen", ends_with(signal.SIGHUP, 129)),
         ("SIGINT at the title screen", ends_with(signal.SIGINT, 130)),
         ("Ctrl-C typed at the title screen", ends_with("ctrl-c", 130)),
         ("Ctrl-C typed after the title screen", ends_with("ctrl-c", 130, after_title=True)),
         ("SIGTERM after the title screen", ends_with(signal.SIGTERM, 143, after_title=True))])
