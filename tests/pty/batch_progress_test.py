"""The batch command line's progress line: shown on a terminal's standard error, taken off
before the end counts, never with --quiet and never when standard error is not a terminal."""

import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile

RECORDS = 20000


def run(binary, cwd, args, stderr_tty):
    """Runs norva; returns (exit code, what it wrote to standard error)."""
    if not stderr_tty:
        p = subprocess.run([binary] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
        return p.returncode, p.stderr.decode("latin-1")
    master, slave = pty.openpty()
    p = subprocess.Popen([binary] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=slave)
    os.close(slave)
    seen = b""
    while True:
        ready, _, _ = select.select([master], [], [], 60)
        if not ready:
            p.kill()
            raise AssertionError("no end of output")
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the slave side closed
            break
        if not chunk:
            break
        seen += chunk
    os.close(master)
    return p.wait(timeout=60), seen.decode("latin-1").replace("\r\n", "\n")


def main():
    binary = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp()
    try:
        with open(os.path.join(work, "raw.fa"), "w") as f:
            for i in range(RECORDS):
                f.write(">r%d\n%s\n" % (i, "ACGT" * 50))
        failures = []
        cases = 0

        cases += 1
        code, err = run(binary, work, ["clean", "raw.fa", "-o", "c.fa"], True)
        total = "Total No. of sequences analyzed = %d\n" % RECORDS
        if code != 0:
            failures.append("exit %d: %r" % (code, err))
        if "\rclean: 1000 records, " not in err or " MB/s, " not in err or "%, " not in err \
                or " left" not in err:
            failures.append("no progress line with records, MB/s, percent and time left: %r"
                            % err[:300])
        bar = err.rpartition(total)[0]
        if not bar.endswith("\r"):
            failures.append("the end counts do not start on a cleared line: %r" % err[-300:])
        elif bar.rstrip("\r").split("\r")[-1].strip() != "":
            failures.append("the last progress line is not blanked: %r" % bar[-200:])

        failed_before = len(failures)
        cases += 1
        code, err = run(binary, work, ["clean", "raw.fa", "-o", "c.fa", "--quiet"], True)
        if code != 0 or err != "":
            failures.append("--quiet wrote to the terminal: %d %r" % (code, err[:200]))

        cases += 1
        code, err = run(binary, work, ["clean", "raw.fa", "-o", "c.fa"], False)
        if code != 0 or "records," in err or not err.startswith(total):
            failures.append("a pipe got a progress line: %d %r" % (code, err[:200]))

        for f in failures:
            print("FAIL:", f)
        failed = min(cases, (1 if failed_before else 0) + len(failures) - failed_before)
        print("%d passed, %d failed" % (cases - failed, failed))
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
