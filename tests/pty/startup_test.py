"""The real binary in an 80 x 25 pseudo-terminal: title screen, Enter, Esc until it ends."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptylib import Pane, expect, run  # noqa: E402


def title_enter_then_esc(binary):
    with Pane(binary) as p:
        p.wait_title()
        expect(p.lines()[19][24:].startswith("Press <Enter> to continue"), p.text())
        p.enter_past_title()
        code = p.esc_until_exit()
        expect(code == 0, "exit code %s" % code)
        p.check_restored()


def sigterm_at_title(binary):
    with Pane(binary) as p:
        p.wait_title()
        os.kill(p.pid(), signal.SIGTERM)
        code = p.wait_exit()
        expect(code == 143, "exit code %s, expected 143" % code)
        p.check_restored()


if __name__ == "__main__":
    run([("title, Enter, Esc until the end", title_enter_then_esc),
         ("SIGTERM at the title screen", sigterm_at_title)])
