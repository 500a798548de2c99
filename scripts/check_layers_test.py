#!/usr/bin/env python3
"""The layer check finds each kind of fault in a small tree, and passes a sound one."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).with_name("check_layers.py")


def run_on(files):
    with tempfile.TemporaryDirectory() as d:
        src = pathlib.Path(d) / "src"
        for rel, text in files.items():
            (src / rel).parent.mkdir(parents=True, exist_ok=True)
            (src / rel).write_text(text)
        r = subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True)
        return r.returncode, r.stdout.splitlines()


SOUND = {
    "platform/CMakeLists.txt": "norva_layer(norva_platform SOURCES file.cpp)\n"
    "add_library(norva_terminal STATIC terminal/screen.cpp)\n",
    "platform/file.h": "#include <cstdint>\n",
    "platform/file.cpp": '#include "platform/file.h"\n',
    "platform/terminal/screen.cpp": "#include <curses.h>\n",
    "shell/CMakeLists.txt": "norva_layer(norva_shell SOURCES\n  record.cpp\n  USES norva_platform)\n",
    "shell/record.cpp": '#include "platform/file.h"\n#include "shell/record.h"\n',
    "shell/record.h": "",
}


class CheckLayers(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        self.assertEqual(run_on(SOUND), (0, []))

    def test_each_fault_is_named(self):
        tree = dict(SOUND)
        tree.update({
            "shell/CMakeLists.txt": "norva_layer(norva_shell SOURCES record.cpp\n"
            "  USES norva_platform norva_identify)\n",
            "shell/record.cpp": '#include "shell/record.h"\n#include "identify/gene.h"\n',
            "identify/CMakeLists.txt": "norva_layer(norva_identify SOURCES gene.cpp)\n",
            "identify/gene.cpp": "",
            "identify/gene.h": "",
            "identify/forgotten.cpp": "",
            "cleanup/CMakeLists.txt": "file(GLOB S *.cpp)\nnorva_layer(norva_cleanup SOURCES ${S})\n",
            "cleanup/trim.cpp": '#include "subset/query.h"\n#include <ncurses.h>\n#include "trim.h"\n',
            "stray/x.h": "",
        })
        code, faults = run_on(tree)
        self.assertEqual(code, 1)
        self.assertEqual(sorted(faults), sorted([
            "stray/x.h: directory stray/ is in no layer",
            'shell/record.cpp:2: includes "identify/gene.h" of a layer above or beside shell/',
            "shell/CMakeLists.txt: norva_shell uses norva_identify, a layer above or beside shell/",
            "identify/forgotten.cpp: in no CMakeLists.txt source list",
            "cleanup/CMakeLists.txt: a GLOB where the sources should be listed",
            "cleanup/trim.cpp: in no CMakeLists.txt source list",
            'cleanup/trim.cpp:1: includes "subset/query.h" of a layer above or beside cleanup/',
            "cleanup/trim.cpp:2: includes <ncurses.h> outside the terminal backend",
            'cleanup/trim.cpp:3: includes "trim.h", which names no layer',
        ]))


if __name__ == "__main__":
    unittest.main()
