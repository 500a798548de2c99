#!/usr/bin/env python3
"""Cuts a read file into K pieces of about equal size, at record starts and in
input order, so that norva run on each piece and norva merge of the runs give
what norva run gives on the whole file.

    split_reads.py READS K PIECE_0 ... PIECE_K-1

READS may be FASTA or FASTQ, plain or gzip-compressed (one member or many);
the pieces are written uncompressed, in the same format. A FASTA record starts
at a line that opens with ">" (a line starts after LF, after CR, or at the
file's start); the bytes from the first Ctrl-Z on are not read, as norva reads
none. A FASTQ record is four lines. Lines before the first record go with the
first piece.
"""

import gzip
import os
import re
import sys

BLOCK = 1 << 22
CTRL_Z = b"\x1a"
RECORD_START = re.compile(rb"[\r\n]>")


def open_reads(path):
    with open(path, "rb") as f:
        magic = f.read(2)
    return gzip.open(path, "rb") if magic == b"\x1f\x8b" else open(path, "rb")


def text_size(path):
    """The bytes norva reads: up to the first Ctrl-Z, after decompression."""
    size = 0
    with open_reads(path) as f:
        while True:
            block = f.read(BLOCK)
            if not block:
                return size
            z = block.find(CTRL_Z)
            if z >= 0:
                return size + z
            size += len(block)


def first_byte(path):
    with open_reads(path) as f:
        return f.read(1)


def split_fasta(path, size, outs):
    """Streams the text into the pieces; piece k ends at the first record
    start at or after size * (k + 1) / K."""
    targets = [size * (i + 1) // len(outs) for i in range(len(outs) - 1)]
    k = 0
    pos = 0  # the text offset of block[0]
    prev = b"\n"  # the byte before block[0]; the file's start is a line start
    left = size
    with open_reads(path) as f:
        while left > 0:
            block = f.read(min(BLOCK, left))
            if not block:
                break
            left -= len(block)
            # view[i + 1] is block[i], so a match at i puts a ">" at block[i].
            view = prev + block
            start = 0
            while k < len(targets):
                # Past a cut made in this block, so no piece is left empty.
                at = max(targets[k] - pos, start + 1 if start > 0 else 0)
                m = RECORD_START.search(view, at) if at < len(block) else None
                if m is None:
                    break  # the piece goes on into the next block
                outs[k].write(block[start:m.start()])
                start = m.start()
                k += 1
            outs[k].write(block[start:])
            prev = block[-1:]
            pos += len(block)


def split_fastq(path, size, outs):
    k = 0
    targets = [size * (i + 1) // len(outs) for i in range(len(outs) - 1)]
    written = 0
    line_no = 0
    left = size
    with open_reads(path) as f:
        for line in f:
            if left <= 0:
                break
            line = line[:left]
            left -= len(line)
            if line_no % 4 == 0:
                while k < len(targets) and written >= targets[k]:
                    k += 1
            outs[k].write(line)
            written += len(line)
            line_no += 1


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    path, count, names = argv[1], int(argv[2]), argv[3:]
    if count != len(names) or count < 1:
        sys.exit("split_reads.py: K must be the number of pieces named")
    for name in names:
        os.makedirs(os.path.dirname(name) or ".", exist_ok=True)
    size = text_size(path)
    outs = [open(name, "wb") for name in names]
    try:
        if first_byte(path) == b"@":
            split_fastq(path, size, outs)
        else:
            split_fasta(path, size, outs)
    finally:
        for out in outs:
            out.close()


if __name__ == "__main__":
    main(sys.argv)
